// fix --dat through the real binary: a headerless collection becomes the headered set, each
// header the DAT's own or one built from the database and proven by the headered DAT's SHA-1 of
// the whole file; undo brings back the headerless bytes; what is refused, and why.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/collection.hpp"
#include "support/database.hpp"

namespace tolvane::testing {
namespace {

// The headers the database's records make, NES 2.0 (A and B), and one C's DAT rom gives.
constexpr const char* header_a = "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00";
constexpr const char* header_b = "4E 45 53 1A 01 01 10 08 10 00 09 00 00 00 00 00";
constexpr const char* header_c = "4E 45 53 1A 04 00 21 08 00 00 00 00 00 00 00 00";
// A's iNES header: what a headered DAT holding the iNES form of A would have.
constexpr const char* ines_a = "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00";

class FixDat : public database_collection {
protected:
    std::string rom(const std::string& name, const bytes& data, const std::string& more = "") {
        write_file(dir.file("key.bin"), data);
        const expected_checksums sums = python_checksums(dir.file("key.bin"), 0, data.size());
        return "<rom name=\"" + name + "\" size=\"" + std::to_string(data.size()) + "\" crc=\"" + sums.rom_crc32 +
               "\" sha1=\"" + sums.rom_sha1 + "\" " + more + "/>";
    }
    static std::string game(const std::string& name, const std::string& roms) {
        return "  <game name=\"" + name + "\">\n    " + roms + "\n  </game>\n";
    }
    void write_dat(const std::string& file_name, const std::string& dat_name, const std::string& games) {
        write_text(file_name, "<?xml version=\"1.0\"?>\n<datafile>\n  <header><name>" + dat_name +
                                  "</name></header>\n" + games + "</datafile>\n");
    }
    // less.dat keys A, B and C on their ROMs (C's rom gives its header); more.dat holds A and B
    // whole, with the headers the database's records make.
    void write_dats(const char* headered_a = header_a) {
        write_dat("less.dat", "NES (Headerless)",
                  game("A (USA)", rom("A (USA).nes", body_a)) + game("B (Europe)", rom("B (Europe).nes", body_b)) +
                      game("C", rom("C.nes", body_c, "header=\"" + std::string(header_c) + "\"")));
        write_dat("more.dat", "NES (Headered)",
                  game("A (USA)", rom("A (USA).nes", header_then(headered_a, body_a))) +
                      game("B (Europe)", rom("B (Europe).nes", header_then(header_b, body_b))));
    }
    std::string sha1_of_file(const std::string& name) {
        return python_checksums(dir.file(name), 0, read(name).size()).rom_sha1;
    }
};

TEST_F(FixDat, AHeaderlessCollectionBecomesTheHeaderedSetAndUndoBringsItBack) {
    write_dats();
    file("a.nes", body_a);
    file("b.nes", body_b);
    file("c.nes", body_c);
    const auto before = contents();
    const std::vector<std::string> fix = {"fix", "--dat", "less.dat", "--dat", "more.dat", "--db", "db.xml"};

    std::vector<std::string> dry = fix;
    dry.insert(dry.end(), {"--dry-run", "a.nes", "b.nes", "c.nes"});
    const run_result preview = run(dry);
    EXPECT_EQ(preview.exit_code, 0) << preview.err;
    EXPECT_EQ(lines_of(preview.out).size(), 3u) << preview.out;
    EXPECT_EQ(contents(), before);

    std::vector<std::string> args = fix;
    args.insert(args.end(), {"--journal", "fix.journal", "a.nes", "b.nes", "c.nes"});
    const run_result r = run(args);
    EXPECT_EQ(r.out, "a.nes: header added (proven by the headered DAT); - -> " + std::string(header_a) + "\n" +
                         "b.nes: header added (proven by the headered DAT); - -> " + header_b + "\n" +
                         "c.nes: header added; - -> " + header_c + "\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read("a.nes"), header_then(header_a, body_a));
    EXPECT_EQ(read("b.nes"), header_then(header_b, body_b));
    EXPECT_EQ(read("c.nes"), header_then(header_c, body_c));
    // Every file's SHA-1 of the whole is the headered DAT's.
    const bytes dat_bytes = read("more.dat");
    const std::string headered(dat_bytes.begin(), dat_bytes.end());
    EXPECT_NE(headered.find(sha1_of_file("a.nes")), std::string::npos);
    EXPECT_NE(headered.find(sha1_of_file("b.nes")), std::string::npos);
    const run_result check = run({"check", "--dat", "more.dat", "--dat", "less.dat", "a.nes", "b.nes", "c.nes"});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    // fix again: nothing to do.
    std::vector<std::string> again = fix;
    again.insert(again.end(), {"--no-journal", "a.nes", "b.nes", "c.nes"});
    EXPECT_EQ(run(again).out, "a.nes: ok (unchanged)\nb.nes: ok (unchanged)\nc.nes: ok (unchanged)\n");

    const run_result undo = run({"undo", "fix.journal"});
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    auto now = contents();
    now.erase("fix.journal");
    EXPECT_EQ(now, before);
}

TEST_F(FixDat, AHeaderIsWrittenOnlyWhereTheDatGivesOrProvesIt) {
    file("a.nes", body_a);
    file("b wrong.nes", header_then("4E 45 53 1A 01 01 00 00 00 00 00 00 00 00 00 00", body_b));
    file("c wrong.nes", header_then("4E 45 53 1A 04 00 20 00 00 00 00 00 00 00 00 00", body_c));
    image("stranger.nes", {3, 2, 0, 0, ""});
    const struct {
        const char* label;
        const char* headered_a;
        std::vector<std::string> options;
        std::string out;
        std::string err;
        int exit_code;
    } cases[] = {
        {"the headered DAT holds A's iNES form: the database's NES 2.0 header is not it",
         ines_a,
         {"--dat", "less.dat", "--dat", "more.dat", "--db", "db.xml", "a.nes"},
         "",
         "tolvane: a.nes: the header built from the database gives a whole-file SHA-1 of %A, the headered DAT's "
         "is %I; not written\n",
         1},
        {"no database to build one from",
         header_a,
         {"--dat", "less.dat", "--dat", "more.dat", "a.nes"},
         "",
         "tolvane: a.nes: the DAT gives no header for A (USA); give --db to build one its headered rom proves\n",
         1},
        {"no headered DAT",
         header_a,
         {"--dat", "less.dat", "--db", "db.xml", "a.nes"},
         "",
         "tolvane: a.nes: the DAT gives no header and no headered rom of A (USA) to prove one; left as it is\n",
         1},
        {"a header over the file's own, from the DAT and proven",
         header_a,
         {"--dat", "less.dat", "--dat", "more.dat", "--db", "db.xml", "--no-journal", "b wrong.nes", "c wrong.nes",
          "stranger.nes"},
         "b wrong.nes: form iNES -> NES 2.0, mapper 0 -> 1, submapper 0 -> 1, PRG-RAM 0 -> 32K (proven by the headered DAT); "
         "4E 45 53 1A 01 01 00 00 00 00 00 00 00 00 00 00 -> " + std::string(header_b) + "\n"
         "c wrong.nes: form iNES -> NES 2.0, mirroring horizontal -> vertical; "
         "4E 45 53 1A 04 00 20 00 00 00 00 00 00 00 00 00 -> " + header_c + "\n",
         "tolvane: stranger.nes: not in the DAT; left as it is\nfix: 2 fixed, 1 refused\n",
         1},
    };
    for (const auto& c : cases) {
        write_dats(c.headered_a);
        const auto before = contents();
        std::vector<std::string> args = {"fix"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const run_result r = run(args);
        std::string err = c.err;
        if (err.find("%A") != std::string::npos) {
            write_file(dir.file("key.bin"), header_then(header_a, body_a));
            const std::string built = python_checksums(dir.file("key.bin"), 0, body_a.size() + 16).rom_sha1;
            write_file(dir.file("key.bin"), header_then(ines_a, body_a));
            const std::string dat = python_checksums(dir.file("key.bin"), 0, body_a.size() + 16).rom_sha1;
            err.replace(err.find("%A"), 2, built);
            err.replace(err.find("%I"), 2, dat);
        }
        EXPECT_EQ(r.out, c.out) << c.label;
        EXPECT_EQ(r.err, err) << c.label;
        EXPECT_EQ(r.exit_code, c.exit_code) << c.label;
        if (c.out.empty()) {
            auto now = contents();
            now.erase("key.bin");
            auto was = before;
            was.erase("key.bin");
            EXPECT_EQ(now, was) << c.label;
        }
    }
    EXPECT_EQ(read("b wrong.nes"), header_then(header_b, body_b));
    EXPECT_EQ(read("c wrong.nes"), header_then(header_c, body_c));
}

}  // namespace
}  // namespace tolvane::testing
