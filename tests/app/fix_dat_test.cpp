// fix --dat through the real binary: a headerless collection becomes the headered set, each
// header the DAT's own or one built from the database and proven by the headered DAT's SHA-1 of
// the whole file; undo brings back the headerless bytes; what is refused, and why. With --strip,
// a headered collection becomes the headerless set, proven by the headerless DAT's SHA-1s, and
// undo brings back the headered bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/collection.hpp"
#include "support/database.hpp"

namespace tolvane::testing {
namespace {

// The headers the database's records make, NES 2.0 (A and B), and one C's DAT rom gives.
constexpr const char* header_a = "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00";
// Byte by byte against the NES 2.0 layout: 01 and 01 are the PRG and CHR sizes, 10 puts 1 in the
// low mapper nibble, 08 marks NES 2.0, the next 10 is submapper 1, and the 09 at offset 10 is a
// PRG-RAM shift, 64 << 9 = 32768 bytes. These are the values behind "mapper 0 -> 1, submapper 0 ->
// 1, PRG-RAM 0 -> 32K" in the expected output further down.
constexpr const char* header_b = "4E 45 53 1A 01 01 10 08 10 00 09 00 00 00 00 00";
// The 21 at offset 6 is mapper 2 with bit 0 set for vertical mirroring. The wrong header that a
// later test gives C has 20 there and 00 at offset 7, so its report names just the form and the
// mirroring.
constexpr const char* header_c = "4E 45 53 1A 04 00 21 08 00 00 00 00 00 00 00 00";
// A's iNES header: what a headered DAT holding the iNES form of A would have.
constexpr const char* ines_a = "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00";

// Every DAT here is computed from the same bodies the tests write as files, so a changed body
// changes both sides together and no checksum is typed in by hand. The helpers leave their scratch
// file key.bin in the test directory, which matters to any test that compares contents() before
// and after.
class FixDat : public database_collection {
protected:
    // Hashes the data by way of a file: the bytes go to key.bin and the checksums are taken over
    // all of them from offset 0, so a headered image is keyed with its header included. The name
    // and the extra attributes go into the XML as they are, so neither may hold characters that
    // need escaping.
    std::string rom(const std::string& name, const bytes& data, const std::string& more = "") {
        // Overwritten by each call and never removed. Take a contents() snapshot after the DATs
        // are written, or key.bin shows up as a difference.
        write_file(dir.file("key.bin"), data);
        const expected_checksums sums = python_checksums(dir.file("key.bin"), 0, data.size());
        return "<rom name=\"" + name + "\" size=\"" + std::to_string(data.size()) + "\" crc=\"" + sums.rom_crc32 +
               "\" sha1=\"" + sums.rom_sha1 + "\" " + more + "/>";
    }
    // Takes roms already rendered by rom() and, like it, escapes nothing.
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
        // Only C carries a header attribute. A and B have none, so fix has to build theirs from
        // the database and prove them with more.dat.
        write_dat("less.dat", "NES (Headerless)",
                  game("A (USA)", rom("A (USA).nes", body_a)) + game("B (Europe)", rom("B (Europe).nes", body_b)) +
                      game("C", rom("C.nes", body_c, "header=\"" + std::string(header_c) + "\"")));
        // A's entry hashes whatever header is passed in, while its less.dat entry stays the same.
        // Passing ines_a therefore keeps A recognisable by its body but makes the database's
        // header fail the whole-file proof.
        write_dat("more.dat", "NES (Headered)",
                  game("A (USA)", rom("A (USA).nes", header_then(headered_a, body_a))) +
                      game("B (Europe)", rom("B (Europe).nes", header_then(header_b, body_b))));
    }
    // Hashes from offset 0, header included, so the result compares with a headered DAT for a
    // headered file and with a headerless DAT for a stripped one.
    std::string sha1_of_file(const std::string& name) {
        return python_checksums(dir.file(name), 0, read(name).size()).rom_sha1;
    }
    // strip.dat, headerless: A, B and C by their ROMs, and D, whose bytes are a headered image
    // of A (stripped, a file would read as that image).
    void write_strip_dat() {
        // D makes the SHA-1 alone insufficient: a file holding a header followed by D matches the
        // DAT once stripped, so only a look at the remaining bytes can refuse it.
        write_dat("strip.dat", "NES (Headerless)",
                  game("A (USA)", rom("A (USA).nes", body_a)) + game("B (Europe)", rom("B (Europe).nes", body_b)) +
                      game("C", rom("C.nes", body_c)) + game("D", rom("D.nes", header_then(header_a, body_a))));
    }
    std::string text_of(const std::string& name) const {
        const bytes b = read(name);
        return std::string(b.begin(), b.end());
    }
};

// Covers both sources of a header in one run. A and B get one built from db.xml and accepted
// because the whole file's SHA-1 is in more.dat. C gets the one written in less.dat, and as
// more.dat has no C, its line carries no "proven by" note.
TEST_F(FixDat, AHeaderlessCollectionBecomesTheHeaderedSetAndUndoBringsItBack) {
    write_dats();
    file("a.nes", body_a);
    file("b.nes", body_b);
    file("c.nes", body_c);
    // Taken after write_dats(), so key.bin and both DATs are part of the state that the dry run
    // and the undo must leave or restore.
    const auto before = contents();
    const std::vector<std::string> fix = {"fix", "--dat", "less.dat", "--dat", "more.dat", "--db", "db.xml"};

    // The preview has to come before the real run, while the files are still headerless: it must
    // report one line per file and change nothing.
    std::vector<std::string> dry = fix;
    dry.insert(dry.end(), {"--dry-run", "a.nes", "b.nes", "c.nes"});
    const run_result preview = run(dry);
    EXPECT_EQ(preview.exit_code, 0) << preview.err;
    EXPECT_EQ(lines_of(preview.out).size(), 3u) << preview.out;
    EXPECT_EQ(contents(), before);

    std::vector<std::string> args = fix;
    args.insert(args.end(), {"--journal", "fix.journal", "a.nes", "b.nes", "c.nes"});
    const run_result r = run(args);
    // The "-" on the left of the arrow stands for a file that had no header.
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
    // A plain text search through the DAT works because rom() wrote the same helper's SHA-1 string
    // into it. c.nes is not looked up, since more.dat has no entry for C; its bytes are compared
    // directly above.
    EXPECT_NE(headered.find(sha1_of_file("a.nes")), std::string::npos);
    EXPECT_NE(headered.find(sha1_of_file("b.nes")), std::string::npos);
    // Both DATs are given because C is only in less.dat.
    const run_result check = run({"check", "--dat", "more.dat", "--dat", "less.dat", "a.nes", "b.nes", "c.nes"});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    // fix again: nothing to do.
    std::vector<std::string> again = fix;
    // Run without a journal, so the undo below still works from the record of the first real run.
    again.insert(again.end(), {"--no-journal", "a.nes", "b.nes", "c.nes"});
    EXPECT_EQ(run(again).out, "a.nes: ok (unchanged)\nb.nes: ok (unchanged)\nc.nes: ok (unchanged)\n");

    const run_result undo = run({"undo", "fix.journal"});
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    // The journal outlives the undo, so it is dropped from the copy before comparing. Anything
    // else left behind would fail the comparison.
    auto now = contents();
    now.erase("fix.journal");
    EXPECT_EQ(now, before);
}

// The files are made once and shared by the cases, so their order counts. The first three refuse
// a.nes and leave it headerless for the next; the one case that writes, over b wrong.nes and c
// wrong.nes, comes last.
TEST_F(FixDat, AHeaderIsWrittenOnlyWhereTheDatGivesOrProvesIt) {
    file("a.nes", body_a);
    // The body is B's and only the header is wrong, so the file is still found in the DAT by the
    // bytes after its header.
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
        // Rewritten for each case, since the first needs A's iNES form in more.dat and the others
        // the NES 2.0 form. It comes before the snapshot so that the new DATs are not taken for a
        // change made by fix.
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
        // key.bin is left out on both sides because the placeholder code above rewrites it after
        // the snapshot. The case that does write is checked by the reads after the loop.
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

// Strip looks only at the bytes after the header, so b.nes is stripped although its header is
// wrong. c.nes and raw c.nes end up with the same bytes, both matching the one rom C.
TEST_F(FixDat, StripMakesAHeaderedCollectionTheHeaderlessSetAndUndoBringsItBack) {
    write_strip_dat();
    file("a.nes", header_then(header_a, body_a));
    file("b.nes", header_then("4E 45 53 1A 01 01 00 00 00 00 00 00 00 00 00 00", body_b));
    file("c.nes", header_then(header_c, body_c));
    file("raw c.nes", body_c);  // no header already, and the DAT's
    const auto before = contents();
    const std::vector<std::string> files = {"a.nes", "b.nes", "c.nes", "raw c.nes"};
    const std::string proven = ": header removed (proven by the headerless DAT); ";
    // Each % marks where a dry run adds its note. The line for raw c.nes has none, because an
    // unchanged file reads the same in both modes.
    const std::string lines = "a.nes" + proven + header_a + " -> -%\n" + "b.nes" + proven +
                              "4E 45 53 1A 01 01 00 00 00 00 00 00 00 00 00 00 -> -%\n" + "c.nes" + proven +
                              header_c + " -> -%\nraw c.nes: ok (unchanged)\n";
    // Replaces every % in a copy of the lines. The loop ends because neither replacement text
    // contains a % itself.
    const auto expected = [&](const char* dry) {
        std::string out = lines;
        for (std::size_t at; (at = out.find('%')) != std::string::npos;) out.replace(at, 1, dry);
        return out;
    };

    std::vector<std::string> dry = {"fix", "--strip", "--dat", "strip.dat", "--dry-run"};
    dry.insert(dry.end(), files.begin(), files.end());
    const run_result preview = run(dry);
    EXPECT_EQ(preview.out, expected(" (dry run: not written)"));
    EXPECT_EQ(preview.exit_code, 0) << preview.err;
    EXPECT_EQ(contents(), before) << "a dry run writes nothing";

    std::vector<std::string> args = {"fix", "--strip", "--dat", "strip.dat", "--journal", "strip.journal"};
    args.insert(args.end(), files.begin(), files.end());
    const run_result r = run(args);
    EXPECT_EQ(r.out, expected(""));
    EXPECT_EQ(r.err, "fix: 3 fixed, 1 already right\ntolvane: undo with: tolvane undo strip.journal\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read("a.nes"), body_a);
    EXPECT_EQ(read("b.nes"), body_b);
    EXPECT_EQ(read("c.nes"), body_c);
    // Every file's SHA-1 is the headerless DAT's.
    const std::string dat = text_of("strip.dat");
    for (const std::string& name : files) EXPECT_NE(dat.find(sha1_of_file(name)), std::string::npos) << name;
    // The leading newline in the search ties "strip " to the start of a journal line, so the word
    // inside a file name or path does not count.
    EXPECT_NE(text_of("strip.journal").find("\nstrip "), std::string::npos) << text_of("strip.journal");
    // Stripped again: each is right as it is.
    args = {"fix", "--strip", "--dat", "strip.dat", "--no-journal", "a.nes", "b.nes"};
    EXPECT_EQ(run(args).out, "a.nes: ok (unchanged)\nb.nes: ok (unchanged)\n");

    // Run before the real undo and from the same state: had it written anything back, the exact
    // output and contents expected next would not hold.
    const run_result undo_dry = run({"undo", "--dry-run", "strip.journal"});
    EXPECT_EQ(undo_dry.exit_code, 0) << undo_dry.err;
    const run_result undo = run({"undo", "strip.journal"});
    // The last write first, each by the absolute name the journal holds.
    EXPECT_EQ(undo.out, dir.file("c.nes") + ": header added; - -> " + header_c + "\n" + dir.file("b.nes") +
                            ": header added; - -> 4E 45 53 1A 01 01 00 00 00 00 00 00 00 00 00 00\n" +
                            dir.file("a.nes") + ": header added; - -> " + header_a + "\n");
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    // Only the journal is taken out, so the images a strip keeps beside the files, named like
    // .a.nes.kept-, must be gone after the undo as well.
    auto now = contents();
    now.erase("strip.journal");
    EXPECT_EQ(now, before) << "the headered bytes back, byte for byte, and nothing left beside them";
}

// Two parts share one directory. The first run is refused for four files and must leave the
// directory as it was; a.nes is not among them and is kept for the second part, where it is
// stripped, changed and then refused by undo.
TEST_F(FixDat, StripRefusesWhatTheDatDoesNotProveAndUndoWhatChangedSince) {
    write_strip_dat();
    file("a.nes", header_then(header_a, body_a));
    bytes longer = header_then(header_b, body_b);
    longer.push_back(0xEE);  // one byte more than the DAT's rom
    file("b longer.nes", longer);
    const bytes stranger = image("stranger.nes", {3, 2, 0, 0, ""});
    file("raw stranger.nes", bytes(stranger.begin() + 16, stranger.end()));
    // Stripping the first header would leave exactly D, whose SHA-1 is in strip.dat, so the
    // refusal has to come from the iNES magic at the start of what is left.
    file("twice.nes", header_then(header_c, header_then(header_a, body_a)));  // what follows is D
    const auto before = contents();
    // Gives the hash the message should quote: from offset 16 when the file starts with an N, as
    // the header magic does, and otherwise from 0, as for raw stranger.nes. The size test comes
    // first so that an empty file is never indexed.
    const auto rest_sha1 = [&](const std::string& name) {
        const bytes b = read(name);
        const std::size_t start = b.size() > 16 && b[0] == 'N' ? 16 : 0;
        return python_checksums(dir.file(name), start, b.size() - start).rom_sha1;
    };
    const run_result r = run({"fix", "--strip", "--dat", "strip.dat", "--journal", "refused.journal", "b longer.nes",
                              "stranger.nes", "raw stranger.nes", "twice.nes"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tolvane: b longer.nes: the SHA-1 after its header, " + rest_sha1("b longer.nes") +
                         ", is no headerless rom's in the DAT; not stripped\n"
                         "tolvane: stranger.nes: the SHA-1 after its header, " + rest_sha1("stranger.nes") +
                         ", is no headerless rom's in the DAT; not stripped\n"
                         "tolvane: raw stranger.nes: no header, and its SHA-1, " + rest_sha1("raw stranger.nes") +
                         ", is no headerless rom's in the DAT\n"
                         "tolvane: twice.nes: the bytes after its header begin with the iNES magic, and would read "
                         "as another image; not stripped\n"
                         "fix: 4 refused\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(contents(), before) << "nothing written, no journal begun";

    // A stripped file written since: undo leaves it, and the kept image, as they are.
    const run_result stripped = run({"fix", "--strip", "--dat", "strip.dat", "--journal", "strip.journal", "a.nes"});
    ASSERT_EQ(stripped.exit_code, 0) << stripped.err;
    bytes changed = body_a;
    // One byte flipped in place keeps the length the same, so undo can only notice the change by
    // looking at the bytes.
    changed[100] ^= 0xFF;
    file("a.nes", changed);
    // Taken after the edit, so it holds the changed file, the kept image and the journal, and undo
    // may touch none of them.
    const auto after_change = contents();
    const run_result undo = run({"undo", "strip.journal"});
    EXPECT_EQ(undo.out, "");
    EXPECT_NE(undo.err.find("a.nes: "), std::string::npos) << undo.err;
    EXPECT_EQ(undo.exit_code, 1);
    EXPECT_EQ(contents(), after_change) << "the changed file and the kept image both stay";
}

// The image a strip kept, altered since: undo puts back only the exact headered bytes the strip
// took from, so a kept image grown, cut or written after its header is refused, and both files stay.
TEST_F(FixDat, StripUndoRefusesAKeptImageAlteredSince) {
    write_strip_dat();
    // The lambdas capture nothing, which lets them convert to the plain function pointer. Offset
    // 200 lies past the 16-byte header, at byte 184 of the body.
    const struct {
        const char* what;
        void (*alter)(bytes&);
    } cases[] = {
        {"grown by a byte", [](bytes& b) { b.push_back(0xEE); }},
        {"grown by a header's worth", [](bytes& b) { b.insert(b.end(), 16, 0x00); }},
        {"cut by a byte", [](bytes& b) { b.pop_back(); }},
        {"a byte after its header written", [](bytes& b) { b[200] ^= 0xFF; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the directory between cases. A journal or kept image left by the previous case
        // would otherwise mix with the new one, and the search by name below could pick the old
        // image.
        for (const auto& [name, data] : contents()) std::remove(dir.file(name).c_str());
        write_strip_dat();
        file("a.nes", header_then(header_a, body_a));
        const run_result stripped = run({"fix", "--strip", "--dat", "strip.dat", "--journal", "strip.journal", "a.nes"});
        ASSERT_EQ(stripped.exit_code, 0) << stripped.err;
        std::string kept;
        // The name is found by its prefix because the test does not know what follows "kept-". The
        // assertion after the loop stops the case before an empty name is read or written.
        for (const auto& [name, data] : contents()) {
            if (name.starts_with(".a.nes.kept-")) kept = name;
        }
        ASSERT_FALSE(kept.empty());
        bytes altered = read(kept);
        c.alter(altered);
        file(kept, altered);
        const auto after_change = contents();
        // Both modes must refuse alike and are held to the same snapshot, so the dry run also may
        // not disturb what the real one finds. The empty string stands for no flag.
        for (const char* dry : {"--dry-run", ""}) {
            std::vector<std::string> args = {"undo", "strip.journal"};
            // Placed straight after "undo", giving undo --dry-run strip.journal.
            if (*dry != '\0') args.insert(args.begin() + 1, dry);
            const run_result undo = run(args);
            EXPECT_EQ(undo.out, "");
            EXPECT_NE(undo.err.find(dir.file("a.nes") + ": "), std::string::npos) << undo.err;
            EXPECT_EQ(undo.exit_code, 1) << undo.err;
            EXPECT_TRUE(contents() == after_change) << "the stripped file and the altered kept image both stay";
        }
    }
}

// These are usage errors, so the exit code is 2 rather than the 1 of a refused file. The third
// case puts --strip last, showing that the conflict is found whatever the order of the options.
TEST_F(FixDat, StripTakesTheDatAloneAndNoChoiceOfHeader) {
    write_strip_dat();
    file("a.nes", header_then(header_a, body_a));
    const auto before = contents();
    const struct {
        std::vector<std::string> options;
        const char* err;
    } cases[] = {
        {{"--strip"}, "--strip needs --dat FILE: the DAT proves what is left"},
        {{"--strip", "--dat", "strip.dat", "--db", "db.xml"}, "--strip writes no header: give --strip or --db, not both"},
        {{"--dat", "strip.dat", "--form", "keep", "--strip"},
         "--strip writes no header: give --strip or --form, not both"},
        {{"--strip", "--trim", "--dat", "strip.dat"}, "--strip writes no header: give --strip or --trim, not both"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"fix"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The file is one that strip.dat proves, so the options are the only reason to refuse.
        args.push_back("a.nes");
        const run_result r = run(args);
        EXPECT_EQ(r.err, "tolvane: " + std::string(c.err) + " (try 'tolvane fix --help')\n");
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
    }
    // Checked once after all the cases, since none of them may write.
    EXPECT_EQ(contents(), before);
}

}  // namespace
}  // namespace tolvane::testing
