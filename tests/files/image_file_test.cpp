/*
 * Checks what a header save does to the file on disk and when it refuses. The tests write an image
 * into a temporary folder, load it with open_image, edit a copy of the loaded header and hand
 * save_image_header the path together with the identity and header from that load. The load has to
 * come before the file is altered or replaced, because the save compares what it finds under the
 * name with what the load saw. The results are judged by the outcome and by reading the file back.
 */
#include "files/image_file.hpp"
#include "files/open_image.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;
using testing::write_file;
namespace fs = std::filesystem;

TEST(ImageFile, SaveWritesBytesZeroToFifteenAndNothingElse) {
    testing::temp_dir dir;
    const bytes original = testing::make_image({1, 1, 0, 0, ""});
    write_file(dir.file("GAME.NES"), original);
    const opened_image loaded = open_image(dir.file("GAME.NES").c_str());
    image_header edited = loaded.header;
    toggle_battery_ram(edited);
    ASSERT_EQ(save_image_header(dir.file("GAME.NES").c_str(), loaded.identity, loaded.header, edited).outcome, save_outcome::ok);
    // The whole file is compared, so a write past byte 15 or a change of length would show as
    // well. Setting the bit with OR matches the toggle because the image starts with that flag
    // clear.
    bytes expected = original;
    expected[flags_offset] |= flag_battery_ram;
    EXPECT_EQ(testing::read_file(dir.file("GAME.NES")), expected);

    // A short file grows to 16 bytes; a missing one is never created.
    write_file(dir.file("TINY.NES"), {'N', 'E', 'S', 0x1A});
    const opened_image tiny = open_image(dir.file("TINY.NES").c_str());
    // The new header here is the one edited for GAME.NES, not one made from the four bytes, so the
    // result must equal the first 16 bytes of expected.
    ASSERT_EQ(save_image_header(dir.file("TINY.NES").c_str(), tiny.identity, tiny.header, edited).outcome, save_outcome::ok);
    EXPECT_EQ(testing::read_file(dir.file("TINY.NES")), bytes(expected.begin(), expected.begin() + 16));
    fs::remove(dir.file("TINY.NES"));
    // The identity still comes from the load before the removal, so the failure is that of opening
    // the name: ENOENT is passed on in error.
    const save_result missing = save_image_header(dir.file("TINY.NES").c_str(), tiny.identity, tiny.header, edited);
    EXPECT_EQ(missing.outcome, save_outcome::cannot_open);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(testing::file_exists(dir.file("TINY.NES")));
}

// Whatever took the loaded file's name, a save writes nothing into it.
TEST(ImageFile, SaveWritesOnlyIntoTheFileThatWasLoaded) {
    const bytes image = testing::make_image({1, 1, 0, 0, ""});
    const bytes text = {'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't', ',', ' ', 'n', 'o', ' ', 'i',
                        'm', 'a', 'g', 'e', '\n'};
    const struct {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the folder and both
        // contents come in as parameters.
        void (*replace)(const testing::temp_dir&, const bytes& image, const bytes& text);
        const char* check;  // the file that must be unchanged
    } cases[] = {
        {"a link to a text file",
         [](const testing::temp_dir& d, const bytes&, const bytes& t) {
             write_file(d.file("notes.txt"), t);
             fs::remove(d.file("GAME.NES"));
             // The relative target is resolved from the link's own folder, so it reaches the
             // notes.txt written above.
             fs::create_symlink("notes.txt", d.file("GAME.NES"));
         },
         "notes.txt"},
        {"another image under the name",
         [](const testing::temp_dir& d, const bytes& i, const bytes&) {
             // The replacement holds the same bytes and exists beside the loaded file before the
             // rename, so it has another inode. Comparing headers would find no difference here;
             // the identity has to.
             write_file(d.file("OTHER.NES"), i);
             fs::rename(d.file("OTHER.NES"), d.file("GAME.NES"));
         },
         "GAME.NES"},
        {"the same file, no longer an image",
         [](const testing::temp_dir& d, const bytes&, const bytes& t) { write_file(d.file("GAME.NES"), t); },
         "GAME.NES"},
        {"a folder",
         [](const testing::temp_dir& d, const bytes&, const bytes&) {
             fs::remove(d.file("GAME.NES"));
             fs::create_directory(d.file("GAME.NES"));
         },
         nullptr},
        {"a FIFO",
         [](const testing::temp_dir& d, const bytes&, const bytes&) {
             fs::remove(d.file("GAME.NES"));
             // Nobody has the other end open, so a plain blocking open for writing alone would
             // hang the test instead of failing it.
             mkfifo(d.file("GAME.NES").c_str(), 0600);
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::temp_dir dir;
        write_file(dir.file("GAME.NES"), image);
        const opened_image loaded = open_image(dir.file("GAME.NES").c_str());
        ASSERT_EQ(loaded.outcome, image_outcome::ok);
        c.replace(dir, image, text);
        // Read after the replacement, since that content is what the save must leave alone. A
        // folder and a FIFO have no bytes to compare, hence the null check.
        const bytes before = c.check != nullptr ? testing::read_file(dir.file(c.check)) : bytes{};
        image_header edited = loaded.header;
        toggle_mirroring(edited);
        const save_result r = save_image_header(dir.file("GAME.NES").c_str(), loaded.identity, loaded.header, edited);
        EXPECT_EQ(r.outcome, save_outcome::changed);
        if (c.check != nullptr) {
            EXPECT_EQ(testing::read_file(dir.file(c.check)), before);
        }
    }
}

// Another writer that changed the header in place, the same file by name and inode: the save
// compares what is on disk with what was loaded, and writes nothing.
TEST(ImageFile, SaveWritesNothingWhenTheHeaderChangedSinceItWasLoaded) {
    testing::temp_dir dir;
    write_file(dir.file("GAME.NES"), testing::make_image({1, 1, 0, 0, ""}));
    const opened_image loaded = open_image(dir.file("GAME.NES").c_str());
    bytes changed = testing::read_file(dir.file("GAME.NES"));
    changed[flags_offset] = flag_battery_ram;
    {
        // Opened without truncation and closed at the end of this block, so the inode and length
        // stay the same and the other writer is gone before the save starts.
        const file_descriptor other = open_file(dir.file("GAME.NES").c_str(), O_WRONLY);
        ASSERT_TRUE(other.is_open());
        ASSERT_EQ(pwrite(other.get(), changed.data(), header_size, 0), static_cast<ssize_t>(header_size));
    }
    image_header edited = loaded.header;
    toggle_mirroring(edited);
    EXPECT_EQ(save_image_header(dir.file("GAME.NES").c_str(), loaded.identity, loaded.header, edited).outcome,
              save_outcome::changed);
    EXPECT_EQ(testing::read_file(dir.file("GAME.NES")), changed);
}

// A save waits while another writer holds the lock, and then finds what that writer wrote.
TEST(ImageFile, SaveWaitsForTheLockAndThenComparesWhatItFinds) {
    testing::temp_dir dir;
    write_file(dir.file("GAME.NES"), testing::make_image({1, 1, 0, 0, ""}));
    const opened_image loaded = open_image(dir.file("GAME.NES").c_str());
    file_descriptor holder = open_file(dir.file("GAME.NES").c_str(), O_RDWR);
    ASSERT_TRUE(holder.is_open());
    // Taken before the thread starts, so the save cannot get in first. Holder and save live in one
    // process, so the wait needs a lock that belongs to the open file; one owned by the process
    // would not conflict with itself.
    ASSERT_TRUE(lock_header(holder.get()));
    std::atomic<bool> released{false};
    std::thread other_writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::uint8_t battery = flag_battery_ram;
        EXPECT_EQ(pwrite(holder.get(), &battery, 1, flags_offset), 1);
        // Set before the close: once the lock is free the save may return at once, and it must
        // then find the flag already true.
        released = true;
        EXPECT_TRUE(holder.close());  // lets go of the lock
    });
    image_header edited = loaded.header;
    toggle_mirroring(edited);
    const save_result r = save_image_header(dir.file("GAME.NES").c_str(), loaded.identity, loaded.header, edited);
    // An ASSERT here would return before the join, and destroying a thread that is still joinable
    // ends the program.
    EXPECT_TRUE(released) << "the save went on while the lock was held";
    other_writer.join();
    EXPECT_EQ(r.outcome, save_outcome::changed);
    EXPECT_EQ(testing::read_file(dir.file("GAME.NES"))[flags_offset], flag_battery_ram);
}

}  // namespace
}  // namespace tolvane
