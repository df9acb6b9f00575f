// An image looked up in the header database from its file: by everything after its header, and
// then by its PRG and CHR ROM, which look_up_image hashes only as far as some record could still
// be found by them. Records are built from banks written in the test, their checksums computed by
// Python.

#include "files/image_lookup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/open_image.hpp"
#include "support/database.hpp"
#include "support/fixtures.hpp"

namespace tolvane::testing {
namespace {

bytes banks(bytes (*bank)(unsigned), unsigned first, unsigned count) {
    bytes out;
    for (unsigned i = 0; i < count; ++i) append(out, bank(first + i));
    return out;
}
bytes prg(unsigned first, unsigned count = 1) { return banks(prg_bank, first, count); }
bytes chr(unsigned first, unsigned count = 1) { return banks(chr_bank, first, count); }
bytes joined(std::vector<bytes> parts) {
    bytes out;
    for (const bytes& p : parts) append(out, p);
    return out;
}

// A record of these parts (a misc ROM the images below lack, where given, so that only their PRG
// and CHR can find it), written as NAME.bin for Python to hash.
std::string record(const temp_dir& dir, const std::string& name, const bytes& prg_rom, const bytes& chr_rom,
                   const bytes& misc_rom) {
    write_file(dir.file(name + ".bin"), joined({prg_rom, chr_rom, misc_rom}));
    return game_record({dir.file(name + ".bin"), 0, prg_rom.size(), chr_rom.size(), misc_rom.size()}, name,
                       R"(mapper="0" mirroring="H")");
}

TEST(ImageLookup, PrgAndChrFindARecordWhereOneHasBoth) {
    temp_dir dir;
    const bytes misc = repeat(0x4D, 8192);
    std::string games = record(dir, "two banks", prg(1, 2), chr(1), misc);
    games += record(dir, "no CHR", prg(3), {}, misc);
    games += record(dir, "shared PRG, CHR 2", prg(4), chr(2), misc);
    games += record(dir, "shared PRG, CHR 3", prg(4), chr(3), misc);
    // More than the checksummer's buffer holds: its CHR is read again from the file.
    games += record(dir, "large", prg(100, 64), chr(5, 2), misc);
    write_file(dir.file("db.xml"), [&] {
        const std::string text = database_xml(games);
        return bytes(text.begin(), text.end());
    }());
    const database_load load = load_database(dir.file("db.xml"));
    ASSERT_EQ(load.outcome, database_outcome::ok);
    ASSERT_EQ(load.skipped, 0u);

    const bytes trainer = repeat(0x77, 512);
    bytes cut = prg(1, 2);
    cut.resize(cut.size() - 100);
    const struct {
        const char* what;
        image_shape shape;  // the header
        bytes body;
        match_outcome outcome;
        std::string name;
    } cases[] = {
        {"PRG right after the header", {2, 1}, joined({prg(1, 2), chr(1)}), match_outcome::found, "two banks"},
        {"after a trainer", {2, 1, 0x04}, joined({trainer, prg(1, 2), chr(1)}), match_outcome::found, "two banks"},
        {"bytes after the CHR", {2, 1}, joined({prg(1, 2), chr(1), repeat(0xEE, 300)}), match_outcome::found,
         "two banks"},
        {"no CHR: the SHA-1 of nothing", {1, 0}, prg(3), match_outcome::found, "no CHR"},
        {"no CHR, then bytes the header does not place", {1, 0}, joined({prg(3), chr(9)}), match_outcome::found,
         "no CHR"},
        {"a PRG two records share, the CHR of the second", {1, 1}, joined({prg(4), chr(3)}), match_outcome::found,
         "shared PRG, CHR 3"},
        {"a PRG two records share, the CHR of the first", {1, 1}, joined({prg(4), chr(2)}), match_outcome::found,
         "shared PRG, CHR 2"},
        {"a known PRG with a CHR no record has", {1, 1}, joined({prg(4), chr(4)}), match_outcome::not_found, ""},
        {"a known PRG where the header places no CHR", {1, 0}, joined({prg(4), chr(2)}), match_outcome::not_found,
         ""},
        {"a known CHR after an unknown PRG", {1, 1}, joined({prg(7), chr(2)}), match_outcome::not_found, ""},
        {"nothing known", {1, 1}, joined({prg(8), chr(8)}), match_outcome::not_found, ""},
        {"a file cut inside its PRG", {2, 1}, cut, match_outcome::not_found, ""},
        {"larger than the buffer", {64, 2}, joined({prg(100, 64), chr(5, 2)}), match_outcome::found, "large"},
        {"larger than the buffer, after a trainer", {64, 2, 0x04}, joined({trainer, prg(100, 64), chr(5, 2)}),
         match_outcome::found, "large"},
        {"larger than the buffer, its CHR unknown", {64, 2}, joined({prg(100, 64), chr(6, 2)}),
         match_outcome::not_found, ""},
    };
    checksummer sums;  // one for every image, as a run uses it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("image.nes");
        write_file(path, joined({header_bytes(c.shape), c.body}));
        const opened_image image = open_image(path.c_str());
        ASSERT_EQ(image.outcome, image_outcome::ok);
        const image_lookup found = look_up_image(load.database, sums, image.file.get(), image.size, &image.facts);
        ASSERT_EQ(found.outcome, checksum_outcome::ok);
        EXPECT_EQ(found.match.outcome, c.outcome);
        if (c.outcome == match_outcome::not_found) continue;
        EXPECT_EQ(found.match.key, match_key::prg_and_chr);
        ASSERT_EQ(found.match.records.size(), 1u);
        EXPECT_EQ(load.database.record(found.match.records.front()).name, c.name);
        EXPECT_EQ(found.match.proven_length, image.facts.chr_area.end() - 16) << "up to the end of the CHR";
    }
}

}  // namespace
}  // namespace tolvane::testing
