// The tiles of an area written as a PNG, read back with the same library, pixel by pixel.

#include "files/tile_picture.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/png_library.hpp"
#include "support/fixtures.hpp"
#include "support/output_names.hpp"
#include "support/png_reader.hpp"
#include "support/tiles.hpp"

namespace tolvane {
namespace {

using testing::bytes;
namespace fs = std::filesystem;

// make_image sets up the source and the area; a test then chooses the banks and, where it matters,
// the palette, and calls write_png. The source descriptor stays open on the file made last.
class TilePicture : public ::testing::Test {
protected:
    // A file of a 16-byte header, then chr_bytes of the test's tiles: the area of banks
    // 8 KB banks, of which the file may hold less.
    void make_image(unsigned banks, std::size_t chr_bytes) {
        // Filler of 0xEE, so that tiles read from the start of the file instead of from byte 16
        // would give wrong pixels.
        bytes image = testing::repeat(0xEE, 16);
        // 512 tiles of 16 bytes make one bank of 8192 bytes.
        bytes area = testing::tile_run(0, banks * 512);
        area.resize(chr_bytes);
        testing::append(image, area);
        testing::write_file(dir.file("GAME.NES"), image);
        source = file_descriptor(open(dir.file("GAME.NES").c_str(), O_RDONLY));
        ASSERT_TRUE(source.is_open());
        // The area has its full length even where the file was cut short: this gap is what
        // produces missing tiles.
        picture.area = {16, banks * 8192ull};
    }
    write_result write_png() {
        output_set outputs;
        write_result r = write_tile_png(source.get(), picture, dir.file("OUT.png"), outputs);
        // After a failure there is no commit, and the set goes out of scope on return, taking its
        // unfinished output with it.
        if (r.outcome == write_outcome::ok) r = outputs.commit();
        return r;
    }

    testing::temp_dir dir;
    file_descriptor source;
    tile_picture picture;
};

TEST_F(TilePicture, EveryPixelIsTheTilesIndexAndMissingTilesAreHatched) {
    // Checked first because without the library no picture can be written, and the message names
    // the package to install.
    ASSERT_NE(png_library(), nullptr) << "libspng.so.0 (package libspng0)";
    const struct {
        const char* what;
        unsigned banks;
        std::size_t file_has;
        std::uint64_t first_bank;
        std::uint64_t drawn;
    } cases[] = {
        {"three banks", 3, 3 * 8192, 0, 3},
        {"bank 1 alone", 3, 3 * 8192, 1, 1},
        {"a file that ends in bank 1, at a tile's middle", 4, 8192 + 3000, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_image(c.banks, c.file_has);
        picture.first_bank = c.first_bank;
        picture.banks = c.drawn;
        picture.palette = {{{1, 2, 3}, {40, 50, 60}, {170, 180, 190}, {250, 251, 252}}};
        const write_result r = write_png();
        ASSERT_EQ(r.outcome, write_outcome::ok) << r.error;
        const testing::decoded_png png = testing::decode_png(testing::read_file(dir.file("OUT.png")));
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_EQ(png.width, 256u);
        // A row of 256 pixels holds 32 tiles, so the 512 tiles of a bank fill 16 rows of 8 pixels:
        // 128 lines.
        ASSERT_EQ(png.height, c.drawn * 128);
        EXPECT_EQ(png.bit_depth, 2u);
        EXPECT_EQ(png.colour_type, 3u) << "indexed colour";
        EXPECT_EQ(png.palette, (std::vector<std::array<std::uint8_t, 3>>{
                                   {1, 2, 3}, {40, 50, 60}, {170, 180, 190}, {250, 251, 252}}));
        for (unsigned y = 0; y < png.height; ++y) {
            for (unsigned x = 0; x < png.width; ++x) {
                const unsigned tile = testing::tile_at(static_cast<unsigned>(c.first_bank), x, y);
                // A tile counts as present only if all its 16 bytes are in the file. In the last
                // case the file has 11192 bytes of tiles: tile 698 ends at 11184 and is drawn,
                // tile 699 would end at 11200 and is hatched although half of it is there.
                const bool in_file = (tile + 1) * 16 <= c.file_has;
                // The hatching is a diagonal of index 3 on every fourth pixel over index 1,
                // counted in picture coordinates, so it runs on across tile borders.
                const std::uint8_t expected = in_file ? testing::tile_pixel(tile, x % 8, y % 8)
                                                      : static_cast<std::uint8_t>((x + y) % 4 == 0 ? 3 : 1);
                ASSERT_EQ(png.at(x, y), expected) << "x " << x << " y " << y << " tile " << tile;
            }
        }
    }
}

// A picture too large to be compressed whole in memory (over 2016 banks) is streamed row by row
// instead; the first and last banks show it whole, with the palette.
TEST_F(TilePicture, APictureTooLargeToHoldWholeIsWrittenRowByRow) {
    // One bank over the limit, the smallest picture that takes the row-by-row path.
    constexpr unsigned banks = 2017;
    make_image(banks, banks * 8192);
    picture.first_bank = 0;
    picture.banks = banks;
    const write_result r = write_png();
    ASSERT_EQ(r.outcome, write_outcome::ok) << r.error;
    const testing::decoded_png png = testing::decode_png(testing::read_file(dir.file("OUT.png")));
    ASSERT_TRUE(png.ok) << png.error;
    ASSERT_EQ(png.height, banks * 128);
    EXPECT_EQ(png.palette.size(), 4u);
    for (const unsigned bank : {0u, banks - 1}) {
        for (unsigned y = bank * 128; y < (bank + 1) * 128; ++y) {
            for (unsigned x = 0; x < png.width; ++x) {
                const unsigned tile = testing::tile_at(0, x, y);
                ASSERT_EQ(png.at(x, y), testing::tile_pixel(tile, x % 8, y % 8)) << "x " << x << " y " << y;
            }
        }
    }
}

// A source that cannot be read leaves no output and no temporary file.
TEST_F(TilePicture, AFailedReadLeavesNothing) {
    make_image(1, 8192);
    // A directory can be opened for reading, but read on it fails with EISDIR, so the failure
    // comes while the tiles are read and not at the open.
    source = file_descriptor(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    picture.banks = 1;
    const write_result r = write_png();
    EXPECT_EQ(r.outcome, write_outcome::source_failed);
    EXPECT_EQ(r.error, EISDIR);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << "GAME.NES alone";
}

TEST_F(TilePicture, AreaBytesStopWhereTheAreaOrTheFileEnds) {
    // The area is 16384 bytes long, but the file holds only the first 8292 of them.
    make_image(2, 8192 + 100);
    std::vector<std::uint8_t> got;
    const bytes tiles = testing::tile_run(0, 1024);
    const struct {
        std::uint64_t from;
        std::size_t size;
        std::size_t expected;
    } cases[] = {{0, 8192, 8192}, {8192, 8192, 100}, {8000, 400, 292}, {20000, 10, 0}};
    // From 8000, 400 bytes are asked for and 8292 - 8000 = 292 are left. Past the end the result
    // is empty and still a success. got is reused, so each call must replace what the one before
    // left in it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        ASSERT_TRUE(read_area_bytes(source.get(), picture.area, c.from, c.size, got));
        ASSERT_EQ(got.size(), c.expected);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), tiles.begin() + static_cast<std::ptrdiff_t>(c.from)));
    }
    // Here the area ends before the file does: from byte 40 of 50, only 10 remain, whatever size
    // is asked for.
    const byte_range short_area{16, 50};
    ASSERT_TRUE(read_area_bytes(source.get(), short_area, 40, 8192, got));
    EXPECT_EQ(got.size(), 10u) << "not past the area";
}

}  // namespace
}  // namespace tolvane
