#include "files/conversion.hpp"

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

image_name name_of(const std::string& path) {
    image_name image;
    copy_name(image.shown, path.c_str());
    copy_name(image.path, path.c_str());
    return image;
}

output_name output_of(const std::string& path) {
    output_name output;
    copy_name(output.shown, path.c_str());
    copy_name(output.path, path.c_str());
    return output;
}

TEST(Conversion, HeaderAndBanksComeFromTheFileThatWasOpened) {
    testing::temp_dir dir;
    const testing::image_shape first{1, 1, 0, 0, ""};
    write_file(dir.file("GAME.NES"), testing::make_image(first));
    source_image source;
    ASSERT_EQ(open_source(name_of(dir.file("GAME.NES")), source).outcome, source_outcome::ok);
    // Another image takes the name before anything is written.
    write_file(dir.file("OTHER.NES"), testing::make_image({2, 2, 0, 0, ""}));
    fs::rename(dir.file("OTHER.NES"), dir.file("GAME.NES"));

    ASSERT_EQ(classify_source(source.header, form_of(source.header, source.size)), fam_layout::layout_1);
    output_set outputs;
    const write_result r = write_fam_file(source, fam_layout::layout_1, output_of(dir.file("GAME.FAM")), outputs);
    ASSERT_EQ(r.outcome, write_outcome::ok);
    ASSERT_EQ(outputs.commit().outcome, write_outcome::ok);
    EXPECT_TRUE(testing::read_file(dir.file("GAME.FAM")) == testing::expected_fam(1, first));
}

TEST(Conversion, ASourceThatEndsEarlyIsReportedAsSuch) {
    testing::temp_dir dir;
    bytes data = testing::make_image({8, 0, 0x20, 0, ""});
    data.resize(100000);
    write_file(dir.file("GAME.NES"), data);
    source_image source;
    ASSERT_EQ(open_source(name_of(dir.file("GAME.NES")), source).outcome, source_outcome::ok);
    EXPECT_EQ(source.size, 100000u);
    EXPECT_TRUE(source_is_short(source));
    output_set outputs;
    const write_result r = write_fam_file(source, fam_layout::layout_4, output_of(dir.file("GAME.FAM")), outputs);
    EXPECT_EQ(r.outcome, write_outcome::source_short);
}

TEST(Conversion, OpenTellsAFolderFromAMissingFile) {
    testing::temp_dir dir;
    fs::create_directory(dir.file("FOLDER.NES"));
    source_image source;
    const source_result folder = open_source(name_of(dir.file("FOLDER.NES")), source);
    EXPECT_EQ(folder.outcome, source_outcome::cannot_open);
    EXPECT_EQ(folder.error, EISDIR);
    const source_result missing = open_source(name_of(dir.file("MISSING.NES")), source);
    EXPECT_EQ(missing.outcome, source_outcome::cannot_open);
    EXPECT_EQ(missing.error, ENOENT);
    ASSERT_EQ(mkfifo(dir.file("FIFO.NES").c_str(), 0600), 0);
    EXPECT_EQ(open_source(name_of(dir.file("FIFO.NES")), source).outcome, source_outcome::not_regular);
}

TEST(Conversion, PasofamiFilesHoldTheirBanks) {
    testing::temp_dir dir;
    const testing::image_shape shape{3, 2, 0, 0, ""};
    write_file(dir.file("GAME.NES"), testing::make_image(shape));
    source_image source;
    ASSERT_EQ(open_source(name_of(dir.file("GAME.NES")), source).outcome, source_outcome::ok);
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
