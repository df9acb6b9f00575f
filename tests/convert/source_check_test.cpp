/*
 * Checks how an iNES header is sorted into a numbered FAM layout, how large a file of that layout
 * is, and how a name gets a new extension. Table rows go through header_of to classify_source,
 * while fam_layout_size takes the bank counts directly. The name tests go through replaced, which
 * edits a fresh field per call, so no case depends on another.
 */
#include "convert/source_check.hpp"

#include <gtest/gtest.h>

#include <string>

#include "convert/fam_writer.hpp"

namespace tolvane {
namespace {

// flags is byte 6, whose upper four bits carry the low part of the mapper number: 0x40 is mapper
// 4. high is byte 7.
image_header header_of(std::uint8_t prg, std::uint8_t chr, std::uint8_t flags = 0, std::uint8_t high = 0) {
    image_header h;
    h.bytes = {'N', 'E', 'S', 0x1A, prg, chr, flags, high};
    return h;
}

struct verdict_case {
    const char* what;
    std::uint8_t prg, chr, flags, high;
    fam_layout expected;
};

TEST(SourceCheck, SortsImagesIntoTheFamLayouts) {
    // With 0 to 2 PRG banks the CHR count decides: 1, 2 or 4 give layouts 1, 2 and 3. Without CHR,
    // 8 or 16 PRG banks give 4 and 5, but only with mapper 2.
    const verdict_case cases[] = {
        {"2 PRG, 1 CHR, mapper 1: the mapper is ignored", 2, 1, 0x10, 0, 1},
        {"0 PRG, 1 CHR", 0, 1, 0, 0, 1},
        {"1 PRG, 1 CHR", 1, 1, 0, 0, 1},
        {"1 PRG, 2 CHR", 1, 2, 0xF0, 0x10, 2},
        {"2 PRG, 2 CHR", 2, 2, 0, 0, 2},
        {"0 PRG, 4 CHR", 0, 4, 0, 0, 3},
        {"2 PRG, 4 CHR, mapper 4", 2, 4, 0x40, 0, 3},
        {"2 PRG, 3 CHR", 2, 3, 0, 0, no_fam_layout},
        {"2 PRG, no CHR", 2, 0, 0, 0, no_fam_layout},
        {"1 PRG, 8 CHR", 1, 8, 0, 0, no_fam_layout},
        {"8 PRG, no CHR, mapper 2", 8, 0, 0x20, 0, 4},
        {"16 PRG, no CHR, mapper 2", 16, 0, 0x20, 0, 5},
        {"16 PRG, mapper 2 from byte 7", 16, 0, 0x00, 0x02, 5},
        {"8 PRG, no CHR, mapper 3", 8, 0, 0x30, 0, no_fam_layout},
        {"8 PRG, no CHR, mapper 1", 8, 0, 0x10, 0, no_fam_layout},
        {"8 PRG, 1 CHR, mapper 2", 8, 1, 0x20, 0, no_fam_layout},
        {"4 PRG, no CHR, mapper 2", 4, 0, 0x20, 0, no_fam_layout},
        {"4 PRG, 1 CHR", 4, 1, 0, 0, no_fam_layout},
        {"32 PRG, mapper 2", 32, 0, 0x20, 0, no_fam_layout},
        {"trained, else layout 1", 2, 1, flag_trainer, 0, no_fam_layout},
        {"trained, else layout 4", 8, 0, 0x20 | flag_trainer, 0, no_fam_layout},
    };
    for (const verdict_case& c : cases) {
        EXPECT_EQ(classify_source(header_of(c.prg, c.chr, c.flags, c.high)), c.expected) << c.what;
    }
}

TEST(SourceCheck, LayoutSizesMatchTheFormat) {
    // Layouts 1 to 3 take 799 bytes, 8192 per CHR bank, and 32768 for either one or two PRG banks:
    // 799 + 32768 + 8192 = 41759.
    EXPECT_EQ(fam_layout_size(1, 1, 1), 41759u);
    EXPECT_EQ(fam_layout_size(1, 2, 1), 41759u);
    EXPECT_EQ(fam_layout_size(1, 0, 1), 8991u);
    EXPECT_EQ(fam_layout_size(2, 2, 2), 49951u);
    EXPECT_EQ(fam_layout_size(3, 2, 4), 66335u);
    EXPECT_EQ(fam_layout_size(4, 8, 0), 262413u);
    EXPECT_EQ(fam_layout_size(5, 16, 0), 524557u);
    EXPECT_EQ(fam_layout_size(no_fam_layout, 1, 1), 0u);
}

// Returns the field's text even when the call fails, so a test can see that a refused name was
// left alone.
std::string replaced(const std::string& name, const char* ext, bool* fits = nullptr) {
    name_field field{};
    copy_name(field, name.c_str());
    const bool ok = replace_extension(field, ext);
    if (fits != nullptr) *fits = ok;
    return field.data();
}

TEST(SourceCheck, ReplaceExtensionWorksOnTheWholeName) {
    struct name_case {
        const char* name;
        const char* ext;
        const char* expected;
    };
    const name_case cases[] = {
        {"GAME.NES", ".FAM", "GAME.FAM"},
        {"GAME", ".FAM", "GAME.FAM"},
        {"..\\ROMS\\GAME", ".FAM", "..FAM"},  // the last dot lies in the directory part
        {"A.B.NES", ".FAM", "A.B.FAM"},
        {"ROMS/GAME.NES", ".PRM", "ROMS/GAME.PRM"},
        {"GAME.", ".CHR", "GAME.CHR"},
        {".NES", ".PRG", ".PRG"},
        {"", ".FAM", ".FAM"},
    };
    for (const name_case& c : cases) EXPECT_EQ(replaced(c.name, c.ext), c.expected) << c.name;
}

TEST(SourceCheck, ReplaceExtensionRefusesAResultThatDoesNotFit) {
    bool fits = false;
    EXPECT_EQ(replaced(std::string(75, 'A'), ".FAM", &fits), std::string(75, 'A') + ".FAM");
    EXPECT_TRUE(fits) << "79 characters fit";
    // 76 + 4 = 80 characters, one more than fits.
    const std::string no_dot(76, 'A');
    EXPECT_EQ(replaced(no_dot, ".FAM", &fits), no_dot);
    EXPECT_FALSE(fits);
    const std::string late_dot = std::string(76, 'A') + ".N";  // the dot is character 77
    EXPECT_EQ(replaced(late_dot, ".FAM", &fits), late_dot);
    EXPECT_FALSE(fits);
    // The length after the cut counts: 79 characters lose 6 and gain 4, giving 77.
    EXPECT_EQ(replaced(std::string(73, 'A') + ".NESXX", ".FAM", &fits), std::string(73, 'A') + ".FAM");
    EXPECT_TRUE(fits) << "a long old extension makes room";
}

}  // namespace
}  // namespace tolvane
