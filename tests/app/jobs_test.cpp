// -j through the real binary: info, check, fix and rename, against the database and against DATs,
// give byte for byte what one thread gives, on a collection of every kind of file, and a run
// stopped by Ctrl-C leaves no file behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/collection.hpp"
#include "support/database.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

class Jobs : public database_collection {
protected:
    // The same collection in each folder named: every header form, images the database knows
    // (to be fixed, rewritten whole, trimmed, or ambiguous), some larger than one read and
    // first in name order (so that smaller ones after them end first), files that are no image
    // or cannot be read, a FIFO, links to a file, to nothing and to a folder, a second hard link
    // to one image, and a folder below.
    void make_set(const std::string& folder) {
        fs::create_directories(dir.file(folder + "/deeper"));
        const auto put = [&](const std::string& name, const bytes& data) { file(folder + "/" + name, data); };
        put("0big.nes", make_image({64, 16, 0x10, 0, ""}));
        put("0bigger.nes", make_image({80, 0, 0x01, 0, ""}));  // past one read of the buffer
        put("1medium.nes", make_image({16, 8, 0x20, 0, ""}));
        for (unsigned i = 0; i < 24; ++i) {
            const std::string n = std::to_string(i);
            put("small" + n + ".nes", make_image({1 + i % 3, i % 2, static_cast<std::uint8_t>(i << 4), 0, ""}));
        }
        put("a_differs.nes", header_then("4E 45 53 1A 02 01 10 00 00 00 00 00 00 00 00 00", body_a));
        put("a_ok.nes", header_then("4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00", body_a));
        bytes trailing = header_then("4E 45 53 1A 02 01 40 00 00 00 00 00 00 00 00 00", body_a);
        append(trailing, repeat(0xEE, 40));
        put("a_trailing.nes", trailing);
        put("b_headerless.nes", body_b);
        put("c_ambiguous.nes", header_then("4E 45 53 1A 04 00 21 00 00 00 00 00 00 00 00 00", body_c));
        put("nes2.nes", header_then("4E 45 53 1A 02 01 41 08 10 00 07 00 00 00 00 00", body_a));
        put("demoted.nes", header_then("4E 45 53 1A 02 01 00 08 00 01 00 00 00 00 00 00", body_a));
        put("dirty.nes", make_image({1, 1, 0x10, 0x40, "ripper"}));
        put("archaic.nes", make_image({1, 1, 0x40, 'D', "iskDude!"}));
        bytes trained = header_bytes({1, 0, 0x04, 0, ""});
        append(trained, repeat(0x55, 512));
        append(trained, prg_bank(0));
        put("trained.nes", trained);
        put("vs.nes", make_image({2, 1, 0, 0x01, ""}));
        bytes cut = make_image({2, 1, 0, 0, ""});
        cut.resize(20000);
        put("short.nes", cut);
        put("text.nes", {'h', 'e', 'l', 'l', 'o'});
        put("empty.nes", {});
        put("deeper/inner.nes", make_image({2, 2, 0x30, 0, ""}));
        put("deeper/a_again.nes", header_then("4E 45 53 1A 02 01 10 00 00 00 00 00 00 00 00 00", body_a));
        ASSERT_EQ(mkfifo(dir.file(folder + "/fifo.nes").c_str(), 0600), 0);
        fs::create_symlink("small3.nes", dir.file(folder + "/link.nes"));
        fs::create_symlink("nowhere.nes", dir.file(folder + "/dangling.nes"));
        fs::create_symlink("/proc/self/mem", dir.file(folder + "/mem.nes"));
        fs::create_directory_symlink(".", dir.file(folder + "/loop.nes"));
        fs::create_hard_link(dir.file(folder + "/a_differs.nes"), dir.file(folder + "/z_same_file.nes"));
    }

    // Every regular file of a folder with its bytes, and every name in it.
    std::map<std::string, bytes> files_of(const std::string& folder) const {
        std::map<std::string, bytes> all;
        for (const auto& [name, data] : contents()) {
            if (name.rfind(folder + "/", 0) == 0) all[name.substr(folder.size() + 1)] = data;
        }
        return all;
    }
    std::set<std::string> names_of(const std::string& folder) const {
        std::set<std::string> names;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir.file(folder))) {
            names.insert(fs::relative(e.path(), dir.file(folder)).string());
        }
        return names;
    }

    run_result run_in(const std::string& folder, const std::vector<std::string>& args) const {
        return run_args(args, dir.file(folder));
    }

    // less.dat, headerless: A, B and C by their ROMs (C's with its header); more.dat, headered:
    // A and B whole, with the headers the database's records make.
    void write_dats() {
        const auto rom = [&](const std::string& name, const bytes& data, const std::string& more) {
            write_file(dir.file("key.bin"), data);
            const expected_checksums sums = python_checksums(dir.file("key.bin"), 0, data.size());
            return "<rom name=\"" + name + "\" size=\"" + std::to_string(data.size()) + "\" crc=\"" + sums.rom_crc32 +
                   "\" sha1=\"" + sums.rom_sha1 + "\" " + more + "/>";
        };
        const auto game = [](const std::string& name, const std::string& roms) {
            return "  <game name=\"" + name + "\">" + roms + "</game>\n";
        };
        const auto dat = [&](const std::string& file_name, const std::string& dat_name, const std::string& games) {
            write_text(file_name, "<?xml version=\"1.0\"?>\n<datafile>\n  <header><name>" + dat_name +
                                      "</name></header>\n" + games + "</datafile>\n");
        };
        dat("less.dat", "NES (Headerless)",
            game("A (USA)", rom("A (USA).nes", body_a, "")) + game("B (Europe)", rom("B (Europe).nes", body_b, "")) +
                game("C", rom("C.nes", body_c, "header=\"4E 45 53 1A 04 00 21 08 00 00 00 00 00 00 00 00\"")));
        dat("more.dat", "NES (Headered)",
            game("A (USA)", rom("A (USA).nes", header_then(header_a, body_a), "")) +
                game("B (Europe)", rom("B (Europe).nes", header_then(header_b, body_b), "")));
    }
    static constexpr const char* header_a = "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00";
    static constexpr const char* header_b = "4E 45 53 1A 01 01 10 08 10 00 09 00 00 00 00 00";
};

// The same arguments with -j given as each of these, and without it (one per processor).
const std::vector<std::vector<std::string>> job_counts = {{"-j", "1"}, {}, {"-j", "3"}, {"--jobs=2"}};

std::vector<std::string> with_jobs(std::vector<std::string> args, const std::vector<std::string>& jobs) {
    args.insert(args.begin() + 1, jobs.begin(), jobs.end());
    return args;
}

TEST_F(Jobs, EveryThreadCountGivesWhatOneGivesByteForByte) {
    make_set("set");
    write_dats();
    const std::map<std::string, bytes> before = files_of("set");
    const std::vector<std::vector<std::string>> commands = {
        {"info", "--json", "-r", ".", "small3.nes", "missing.nes"},
        {"info", "-r", ".", "fifo.nes"},
        {"info", "--json", "a_ok.nes", "small1.nes", "0big.nes", "mem.nes", "text.nes"},
        {"check", "--db", "../db.xml", "-r", "."},
        {"check", "--db", "../db.xml", "--json", "-r", ".", "a_ok.nes"},
        {"fix", "--db", "../db.xml", "--dry-run", "--trim", "-r", ".", "a_differs.nes"},
        {"check", "--dat", "../less.dat", "--dat", "../more.dat", "-r", ".", "a_ok.nes"},
        {"check", "--dat", "../less.dat", "--json", "-r", ".", "fifo.nes"},
        {"check", "--dat", "../less.dat", "--dat", "../more.dat", "--db", "../db.xml", "-r", "."},
        {"fix", "--dat", "../less.dat", "--dat", "../more.dat", "--db", "../db.xml", "--dry-run", "-r", "."},
        {"fix", "--strip", "--dat", "../less.dat", "--dry-run", "-r", ".", "a_ok.nes"},
        {"rename", "--dat", "../less.dat", "--dry-run", "-r", ".", "small1.nes"},
        {"rename", "--db", "../db.xml", "--dry-run", "-r", "."},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0] + " " + command[1] + " " + command[2]);
        const run_result one = run_in("set", with_jobs(command, job_counts[0]));
        EXPECT_NE(one.out, "");
        EXPECT_NE(one.err, "") << "the collection has files with messages";
        for (std::size_t i = 1; i < job_counts.size(); ++i) {
            SCOPED_TRACE(i);
            const run_result many = run_in("set", with_jobs(command, job_counts[i]));
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(many.err, one.err);
            EXPECT_EQ(many.exit_code, one.exit_code);
        }
    }
    // A database with a record it skips, and one that cannot be had: its messages first, then
    // the files', or nothing of them.
    std::string skipping = database;
    skipping.insert(skipping.rfind("</nes20db>"),
                    game_record({dir.file("a.bin"), 0, 2 * 16384, 8192}, "Bad\\A.nes", R"(mapper="4" mirroring="X")"));
    write_text("skipping.xml", skipping);
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"check", "--db", "../skipping.xml", "-r", "."},
             {"fix", "--db", "../missing.xml", "-r", "."},
         }) {
        SCOPED_TRACE(command[2]);
        const run_result one = run_in("set", with_jobs(command, job_counts[0]));
        EXPECT_NE(one.err, "");
        for (std::size_t i = 1; i < job_counts.size(); ++i) {
            const run_result many = run_in("set", with_jobs(command, job_counts[i]));
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(many.err, one.err);
            EXPECT_EQ(many.exit_code, one.exit_code);
        }
    }
    EXPECT_EQ(files_of("set"), before) << "nothing was written";
}

TEST_F(Jobs, FixWritesWhatOneThreadWritesInTheSameOrder) {
    // An image named twice (one of them rewritten whole), and a second link to one, are fixed
    // once: the second look finds them fixed, as one thread finds them. Against the database
    // (trimmed too), against DATs with the database's proven headers, and stripped.
    write_dats();
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> said;  // lines the run gives, as one thread gives them
    } commands[] = {
        {{"fix", "--db", "../db.xml", "--no-journal", "--trim", "-r", ".", "a_differs.nes", "a_trailing.nes"},
         {"./a_differs.nes: mapper", "\na_differs.nes: ok (unchanged)", "\na_trailing.nes: ok (unchanged)",
          "./b_headerless.nes: header added", "removed"}},
        // Named first, then again in the folder: read again at their second turn, not as the
        // other threads read them before the first was written.
        {{"fix", "--dat", "../less.dat", "--dat", "../more.dat", "--db", "../db.xml", "--no-journal", "-r",
          "a_differs.nes", "b_headerless.nes", "."},
         {"a_differs.nes: form iNES -> NES 2.0, mapper", "\n./a_differs.nes: ok (unchanged)",
          "\nb_headerless.nes: header added (proven by the headered DAT)", "\n./b_headerless.nes: ok (unchanged)"}},
        {{"fix", "--strip", "--dat", "../less.dat", "--no-journal", "-r", "a_differs.nes", "."},
         {"a_differs.nes: header removed", "\n./a_differs.nes: ok (unchanged)", "./b_headerless.nes: ok (unchanged)"}},
    };
    for (std::size_t c = 0; c < std::size(commands); ++c) {
        SCOPED_TRACE(commands[c].args[1]);
        std::vector<run_result> results;
        const auto folder = [c](std::size_t i) { return "run" + std::to_string(c) + "-" + std::to_string(i); };
        for (std::size_t i = 0; i < job_counts.size(); ++i) {
            make_set(folder(i));
            results.push_back(run_in(folder(i), with_jobs(commands[c].args, job_counts[i])));
        }
        const run_result& one = results[0];
        for (const std::string& said : commands[c].said) EXPECT_NE(one.out.find(said), std::string::npos) << one.out;
        const std::map<std::string, bytes> fixed = files_of(folder(0));
        for (std::size_t i = 1; i < results.size(); ++i) {
            SCOPED_TRACE(folder(i));
            EXPECT_EQ(results[i].out, one.out);
            EXPECT_EQ(results[i].err, one.err);
            EXPECT_EQ(results[i].exit_code, one.exit_code);
            EXPECT_EQ(files_of(folder(i)), fixed);
            EXPECT_EQ(names_of(folder(i)), names_of(folder(0))) << "no file left beside them";
        }
    }
}

TEST_F(Jobs, RenameRenamesWhatOneThreadRenames) {
    write_dats();
    std::vector<run_result> results;
    for (std::size_t i = 0; i < job_counts.size(); ++i) {
        const std::string folder = "rename" + std::to_string(i);
        make_set(folder);
        results.push_back(run_in(folder, with_jobs({"rename", "--dat", "../less.dat", "--no-journal", "-r", "."},
                                                   job_counts[i])));
    }
    const run_result& one = results[0];
    EXPECT_NE(one.out.find("./c_ambiguous.nes -> ./C.nes"), std::string::npos) << one.out;
    EXPECT_NE(one.err.find("is also the name of"), std::string::npos) << "two images refused one name: " << one.err;
    for (std::size_t i = 1; i < results.size(); ++i) {
        const std::string folder = "rename" + std::to_string(i);
        SCOPED_TRACE(folder);
        EXPECT_EQ(results[i].out, one.out);
        EXPECT_EQ(results[i].err, one.err);
        EXPECT_EQ(results[i].exit_code, one.exit_code);
        EXPECT_EQ(names_of(folder), names_of("rename0"));
        EXPECT_EQ(files_of(folder), files_of("rename0"));
    }
}

TEST_F(Jobs, AJobCountThatIsNoNumberOrTooHighIsAUsageError) {
    image("GAME.NES", {2, 1, 0, 0, ""});
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"info", "-j", "x", "GAME.NES"}, "tolvane: --jobs: 'x' is not a number 0 to 1024 (try 'tolvane info --help')\n"},
        {{"check", "--jobs=1025", "GAME.NES"},
         "tolvane: --jobs: '1025' is not a number 0 to 1024 (try 'tolvane check --help')\n"},
        {{"fix", "-j", "-1", "GAME.NES"}, "tolvane: --jobs: '-1' is not a number 0 to 1024 (try 'tolvane fix --help')\n"},
        {{"rename", "--dat", "x.dat", "-j", "z", "GAME.NES"},
         "tolvane: --jobs: 'z' is not a number 0 to 1024 (try 'tolvane rename --help')\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const run_result r = run(c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    const run_result zero = run({"info", "--json", "-j", "0", "GAME.NES"});
    EXPECT_EQ(zero.exit_code, 0) << "0 is one thread per processor: " << zero.err;
    EXPECT_EQ(zero.out, run({"info", "--json", "-j", "1", "GAME.NES"}).out);
}

// Ctrl-C while the other threads read: the file being rewritten goes with its temporary file
// removed, every image is either as it was or fixed whole, and the run ends at once, by the
// signal, before the rest is done.
TEST_F(Jobs, CtrlCDuringAParallelRunLeavesNoFileBehind) {
    constexpr int count = 300;
    fs::create_directory(dir.file("many"));
    const auto name = [](int i) { return "many/" + std::to_string(1000 + i) + ".nes"; };
    const auto hidden = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir.file("many"))) {
            const std::string n = e.path().filename().string();
            if (n[0] == '.') names.push_back(n);
        }
        return names;
    };
    bool mid_write = false;
    for (int attempt = 0; attempt < 10 && !mid_write; ++attempt) {
        for (int i = 0; i < count; ++i) file(name(i), body_b);  // headerless: each rewritten whole
        run_options o;
        o.args = {"fix", "--db", "../db.xml", "--no-journal", "-j", "4", "."};
        o.cwd = dir.file("many");
        pty_session t(o);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && hidden().empty()) {
        }
        t.kill(SIGINT);
        const int status = t.wait_exit(10000);
        mid_write = status == -1;
        if (!mid_write) continue;  // it was done before the signal came
        EXPECT_EQ(t.signal(), SIGINT);
        EXPECT_EQ(hidden(), std::vector<std::string>{}) << "no temporary is left";
        int fixed = 0;
        for (int i = 0; i < count; ++i) {
            const bytes now = read(name(i));
            const bool whole = now.size() == body_b.size() + 16 && std::equal(body_b.begin(), body_b.end(), now.begin() + 16);
            EXPECT_TRUE(now == body_b || whole) << name(i);
            fixed += whole ? 1 : 0;
        }
        EXPECT_LT(fixed, count - 4) << "the run went on after the signal";
    }
    EXPECT_TRUE(mid_write) << "the signal never found a rewrite under way";
}

}  // namespace
}  // namespace tolvane
