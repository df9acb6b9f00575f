#include "files/conversion_outputs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/fam_expected.hpp"
#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;
using testing::write_file;
namespace fs = std::filesystem;

file_name output_of(const std::string& path) {
    file_name output;
    copy_name(output.shown, path.c_str());
    copy_name(output.path, path.c_str());
    return output;
}

TEST(ConversionOutputs, HeaderAndBanksComeFromTheFileThatWasOpened) {
    testing::temp_dir dir;
    const testing::image_shape first{1, 1, 0, 0, ""};
    write_file(dir.file("GAME.NES"), testing::make_image(first));
    const opened_image source = open_image(dir.file("GAME.NES").c_str());
    ASSERT_EQ(source.outcome, image_outcome::ok);
    // Another image takes the name before anything is written.
    write_file(dir.file("OTHER.NES"), testing::make_image({2, 2, 0, 0, ""}));
    fs::rename(dir.file("OTHER.NES"), dir.file("GAME.NES"));

    ASSERT_EQ(classify_source(source.facts), fam_layout::layout_1);
    output_set outputs;
    const write_result r = write_fam_file(source, fam_layout::layout_1, output_of(dir.file("GAME.FAM")), outputs);
    ASSERT_EQ(r.outcome, write_outcome::ok);
    ASSERT_EQ(outputs.commit().outcome, write_outcome::ok);
    EXPECT_TRUE(testing::read_file(dir.file("GAME.FAM")) == testing::expected_fam(1, first));
}

TEST(ConversionOutputs, ASourceThatEndsEarlyIsReportedAsSuch) {
    testing::temp_dir dir;
    bytes data = testing::make_image({8, 0, 0x20, 0, ""});
    data.resize(100000);
    write_file(dir.file("GAME.NES"), data);
    const opened_image source = open_image(dir.file("GAME.NES").c_str());
    ASSERT_EQ(source.outcome, image_outcome::ok);
    EXPECT_EQ(source.size, 100000u);
    EXPECT_TRUE(source.facts.has(verdict::truncated));
    output_set outputs;
    const write_result r = write_fam_file(source, fam_layout::layout_4, output_of(dir.file("GAME.FAM")), outputs);
    EXPECT_EQ(r.outcome, write_outcome::source_short);
}

TEST(ConversionOutputs, PasofamiFilesHoldTheirBanks) {
    testing::temp_dir dir;
    const testing::image_shape shape{3, 2, 0, 0, ""};
    write_file(dir.file("GAME.NES"), testing::make_image(shape));
    const opened_image source = open_image(dir.file("GAME.NES").c_str());
    ASSERT_EQ(source.outcome, image_outcome::ok);
    output_set outputs;
    ASSERT_EQ(write_pasofami_file(source, pasofami_part::prg, output_of(dir.file("GAME.PRG")), outputs).outcome,
              write_outcome::ok);
    ASSERT_EQ(write_pasofami_file(source, pasofami_part::chr, output_of(dir.file("GAME.CHR")), outputs).outcome,
              write_outcome::ok);
    EXPECT_FALSE(testing::file_exists(dir.file("GAME.PRG"))) << "nothing in place before the commit";
    ASSERT_EQ(outputs.commit().outcome, write_outcome::ok);
    EXPECT_TRUE(testing::read_file(dir.file("GAME.PRG")) == testing::prg_banks(shape));
    EXPECT_TRUE(testing::read_file(dir.file("GAME.CHR")) == testing::chr_banks(shape));
}

}  // namespace
}  // namespace tolvane
