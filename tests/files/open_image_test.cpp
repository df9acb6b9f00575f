/*
 * Opens files of several kinds with open_image and checks what comes back: the outcome, the errno
 * value, the size, and whether the file stays open. For files that do open it also checks the
 * header, the identity and the decoded facts, which must all belong to the file that was read. A
 * second test asks for image_access::edit on a read-only file.
 */
#include "files/open_image.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;
using testing::write_file;
namespace fs = std::filesystem;

TEST(OpenImage, TellsEachKindOfFileApart) {
    testing::temp_dir dir;
    write_file(dir.file("GAME.NES"), testing::make_image({2, 1, 0x01, 0, "TAG"}));
    // Five bytes are enough to be an image: the magic decides, not the length.
    write_file(dir.file("SHORT.NES"), {'N', 'E', 'S', 0x1A, 2});
    write_file(dir.file("TEXT.NES"), {'h', 'e', 'l', 'l', 'o'});
    fs::create_directory(dir.file("FOLDER.NES"));
    ASSERT_EQ(mkfifo(dir.file("FIFO.NES").c_str(), 0600), 0);  // opening it to read would block
    // A regular file by stat whose read fails (EIO at offset 0).
    fs::create_symlink("/proc/self/mem", dir.file("MEM.NES"));
    // A file read without the magic still reports its size and stays open. The other failures
    // leave size 0 and no open file, and error is set only where a system call failed. A folder
    // counts as cannot_open with EISDIR, not as not_regular.
    const struct {
        const char* name;
        image_outcome outcome;
        int error;
        std::uint64_t size;
        bool open;
    } cases[] = {
        {"GAME.NES", image_outcome::ok, 0, 40976, true},
        {"SHORT.NES", image_outcome::ok, 0, 5, true},
        {"TEXT.NES", image_outcome::not_an_image, 0, 5, true},
        {"FOLDER.NES", image_outcome::cannot_open, EISDIR, 0, false},
        {"MISSING.NES", image_outcome::cannot_open, ENOENT, 0, false},
        {"FIFO.NES", image_outcome::not_regular, 0, 0, false},
        {"/dev/null", image_outcome::not_regular, 0, 0, false},
        {"MEM.NES", image_outcome::cannot_read, EIO, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // /dev/null is used as it stands; the other names are in the temp_dir.
        const std::string path = c.name[0] == '/' ? c.name : dir.file(c.name);
        const opened_image r = open_image(path.c_str());
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.size, c.size);
        EXPECT_EQ(r.file.is_open(), c.open);
    }

    const opened_image game = open_image(dir.file("GAME.NES").c_str());
    EXPECT_EQ(bytes(game.header.bytes.begin(), game.header.bytes.end()), testing::header_bytes({2, 1, 0x01, 0, "TAG"}));
    struct stat info;
    ASSERT_EQ(stat(dir.file("GAME.NES").c_str(), &info), 0);
    EXPECT_EQ(game.identity, identity_of(info)) << "the file that was read";
    // Two PRG banks of 16384 bytes each.
    EXPECT_EQ(game.facts.prg.bytes, 32768u) << "decoded once, with the file's size";
    EXPECT_TRUE(game.facts.cart.vertical_mirroring);
    EXPECT_TRUE(game.facts.verdicts == std::vector<verdict>{verdict::tag});

    const opened_image short_file = open_image(dir.file("SHORT.NES").c_str());
    EXPECT_EQ(bytes(short_file.header.bytes.begin(), short_file.header.bytes.end()),
              bytes({'N', 'E', 'S', 0x1A, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "missing bytes read as 0";
    // The header counts two PRG banks, but the file ends after five bytes.
    EXPECT_TRUE(short_file.facts.has(verdict::truncated));
}

TEST(OpenImage, ForWritingNeedsAFileThatMayBeWritten) {
    testing::temp_dir dir;
    write_file(dir.file("GAME.NES"), testing::make_image({1, 1, 0, 0, ""}));
    // Has to live until both opens are done, as the file is read-only through this object.
    const testing::read_only_file locked(dir.file("GAME.NES"));
    if (!locked.in_force()) GTEST_SKIP() << "this file system cannot make a file read-only";
    EXPECT_EQ(open_image(dir.file("GAME.NES").c_str()).outcome, image_outcome::ok);
    const opened_image writing = open_image(dir.file("GAME.NES").c_str(), image_access::edit);
    EXPECT_EQ(writing.outcome, image_outcome::cannot_open);
    // Linux gives EACCES where the mode bits forbid writing and EPERM where the file is marked
    // immutable.
    EXPECT_TRUE(writing.error == EACCES || writing.error == EPERM) << writing.error;
}

}  // namespace
}  // namespace tolvane
