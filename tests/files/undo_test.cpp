#include "files/undo.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "files/image_file.hpp"
#include "files/open_image.hpp"
#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;
namespace fs = std::filesystem;

file_identity identity_of_path(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return identity_of(info);
}

image_header first_16(const bytes& data) { return header_from_bytes(data); }

written_file written_at(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return written_file_of(info);
}

// The file's modification time set to the run's, moved on by seconds.
void time_moved(const std::string& path, const journal_entry& entry, long seconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(entry.modified.seconds + seconds),
                                                 static_cast<long>(entry.modified.nanoseconds)}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// An image as a run left it: its header written over, the entry recording it.
class UndoHeader : public ::testing::Test {
protected:
    void SetUp() override {
        before = testing::make_image({2, 1, 0x00, 0, ""});
        after = before;
        after[6] = 0x13;
        after[7] = 0x08;
        testing::write_file(path(), after);
        entry = header_written(path(), identity_of_path(path()), first_16(before), first_16(after));
    }
    std::string path() const { return dir.file("GAME.NES"); }

    testing::temp_dir dir;
    bytes before, after;
    journal_entry entry;
};

TEST_F(UndoHeader, PutsBackTheOldBytesWhereTheFileHoldsWhatTheRunWrote) {
    const undo_result dry = undo_entry(entry, true);
    EXPECT_EQ(dry.outcome, undo_outcome::put_back);
    EXPECT_EQ(dry.found.bytes, first_16(after).bytes);
    EXPECT_EQ(testing::read_file(path()), after) << "a dry run writes nothing";

    EXPECT_EQ(undo_entry(entry, false).outcome, undo_outcome::put_back);
    EXPECT_EQ(testing::read_file(path()), before) << "the 16 bytes back, nothing else touched";
    EXPECT_EQ(undo_entry(entry, false).outcome, undo_outcome::already_as_before);
    EXPECT_EQ(testing::read_file(path()), before);
}

TEST_F(UndoHeader, RefusesAFileThatChangedSince) {
    bytes edited = after;
    edited[4] = 0x01;
    const struct {
        const char* what;
        void (*change)(const std::string& path, const bytes& edited, const bytes& after);
        undo_outcome outcome;
    } cases[] = {
        {"its header edited", [](const std::string& p, const bytes& e, const bytes&) { testing::write_file(p, e); },
         undo_outcome::changed},
        // The old file kept elsewhere, so that the new one cannot get its inode number again.
        {"another file with the same bytes",
         [](const std::string& p, const bytes&, const bytes& a) {
             fs::rename(p, p + ".moved");
             testing::write_file(p, a);
         },
         undo_outcome::other_file},
        {"a FIFO in its place",
         [](const std::string& p, const bytes&, const bytes&) {
             fs::rename(p, p + ".moved");
             ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
         },
         undo_outcome::other_file},
        {"gone", [](const std::string& p, const bytes&, const bytes&) { fs::remove(p); }, undo_outcome::cannot_open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
        testing::write_file(path(), after);
        entry.identity = identity_of_path(path());
        c.change(path(), edited, after);
        EXPECT_EQ(undo_entry(entry, false).outcome, c.outcome);
        EXPECT_EQ(undo_entry(entry, true).outcome, c.outcome);
        if (fs::is_regular_file(path())) {
            EXPECT_NE(testing::read_file(path()), before) << "nothing put back";
        }
    }
}

// A file rewritten whole, as a run that gives a headerless image its header does: the old file
// kept under another name, a new one in its place.
class UndoWhole : public ::testing::Test {
public:
    void SetUp() override {
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
        old_content = testing::prg_bank(0);
        testing::write_file(kept(), old_content);
        new_content = testing::make_image({1, 0, 0, 0, ""});
        testing::write_file(path(), new_content);
        entry = file_rewritten(path(), written_at(path()), first_16(old_content), first_16(new_content), kept(),
                               identity_of_path(kept()));
    }
    std::string path() const { return dir.file("GAME.NES"); }
    std::string kept() const { return dir.file(".GAME.NES.old"); }

    testing::temp_dir dir;
    bytes old_content, new_content;
    journal_entry entry;
};

TEST_F(UndoWhole, ThePlaceOfTheKeptFileIsTakenBackAndTheRunsFileRemoved) {
    const file_identity old_identity = entry.kept_identity;
    EXPECT_EQ(undo_entry(entry, true).outcome, undo_outcome::put_back);
    EXPECT_EQ(testing::read_file(path()), new_content) << "a dry run changes nothing";
    EXPECT_TRUE(testing::file_exists(kept()));

    EXPECT_EQ(undo_entry(entry, false).outcome, undo_outcome::put_back);
    EXPECT_EQ(testing::read_file(path()), old_content);
    EXPECT_EQ(identity_of_path(path()), old_identity) << "the very file that was kept";
    EXPECT_FALSE(testing::file_exists(kept()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
    EXPECT_EQ(undo_entry(entry, false).outcome, undo_outcome::already_as_before);
}

TEST_F(UndoWhole, RefusesWhenEitherFileChangedSince) {
    const struct {
        const char* what;
        void (*change)(const UndoWhole& t);
        undo_outcome outcome;
    } cases[] = {
        {"the file edited",
         [](const UndoWhole& t) {
             bytes edited = t.new_content;
             edited[6] = 0x01;
             testing::write_file(t.path(), edited);
         },
         undo_outcome::changed},
        // Its header still the run's: the size or the time tells.
        {"a byte after its header written",
         [](const UndoWhole& t) {
             bytes edited = t.new_content;
             edited[100] ^= 0xFF;
             testing::write_file(t.path(), edited);
             time_moved(t.path(), t.entry, 1);
         },
         undo_outcome::written_since},
        {"bytes added at its end",
         [](const UndoWhole& t) {
             bytes longer = t.new_content;
             longer.push_back(0);
             testing::write_file(t.path(), longer);
             time_moved(t.path(), t.entry, 0);
         },
         undo_outcome::written_since},
        // Its time moved too, so that only its bytes can tell.
        {"a byte after its header written, its time moved back",
         [](const UndoWhole& t) {
             bytes edited = t.new_content;
             edited[t.new_content.size() - 1] ^= 0xFF;
             testing::write_file(t.path(), edited);
             time_moved(t.path(), t.entry, -1);
         },
         undo_outcome::written_since},
        {"the kept file cut short, the run's time moved",
         [](const UndoWhole& t) {
             ASSERT_EQ(truncate(t.kept().c_str(), static_cast<off_t>(t.old_content.size() - 1)), 0);
             time_moved(t.path(), t.entry, 1);
         },
         undo_outcome::written_since},
        {"the kept file gone", [](const UndoWhole& t) { fs::remove(t.kept()); }, undo_outcome::kept_missing},
        {"another file under the kept name",
         [](const UndoWhole& t) {
             fs::rename(t.kept(), t.kept() + ".moved");
             testing::write_file(t.kept(), t.old_content);
         },
         undo_outcome::kept_changed},
        {"the kept file's start edited",
         [](const UndoWhole& t) { testing::write_file(t.kept(), testing::prg_bank(1)); }, undo_outcome::kept_changed},
        {"another file in the place of the run's",
         [](const UndoWhole& t) {
             fs::rename(t.path(), t.path() + ".moved");
             testing::write_file(t.path(), t.new_content);
         },
         undo_outcome::other_file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.change(*this);
        const bytes at_path = testing::read_file(path());
        EXPECT_EQ(undo_entry(entry, false).outcome, c.outcome);
        EXPECT_EQ(testing::read_file(path()), at_path) << "nothing put back";
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    }
}

// A later write that left the bytes as the run wrote them (a header written and put back since)
// moves the modification time alone: the bytes after the header, compared with the kept file's
// they were made from, tell that the file still holds what the run wrote. For a headerless old
// image those start at its first byte, for one with a header (trimmed) after its 16 bytes.
TEST_F(UndoWhole, AFileWhoseTimeAloneMovedIsPutBackWhereItsBytesAreTheRuns) {
    bytes trimmed_old = testing::make_image({1, 0, 0x10, 0, ""});
    testing::append(trimmed_old, testing::repeat(0xA5, 100));
    for (const bool headerless : {true, false}) {
        SCOPED_TRACE(headerless ? "headerless old image" : "old image with a header, trimmed");
        SetUp();
        if (!headerless) {
            old_content = trimmed_old;
            testing::write_file(kept(), old_content);
            entry.old_header = first_16(old_content);
        }
        time_moved(path(), entry, 2);
        EXPECT_EQ(undo_entry(entry, true).outcome, undo_outcome::put_back);
        EXPECT_EQ(undo_entry(entry, false).outcome, undo_outcome::put_back);
        EXPECT_EQ(testing::read_file(path()), old_content);
        EXPECT_FALSE(testing::file_exists(kept()));
    }
}

// The kept file deleted, as the user may, and its inode number taken by another image at the
// name: the identity alone is the kept file's, but not the first 16 bytes the run found.
TEST_F(UndoWhole, AnotherFileWithTheKeptFilesInodeNumberIsNotAsBefore) {
    fs::remove(kept());
    fs::remove(path());
    const bytes other = testing::make_image({2, 0, 0, 0, ""});
    testing::write_file(path(), other);
    entry.kept_identity = identity_of_path(path());
    for (const bool dry_run : {true, false}) {
        const undo_result r = undo_entry(entry, dry_run);
        EXPECT_EQ(r.outcome, undo_outcome::other_file);
        EXPECT_EQ(testing::read_file(path()), other);
    }
}

// An entry whose kept name is the name itself (no journal line can say so, but another
// spelling of a name could on a file system that ignores case): the image is never removed.
TEST_F(UndoWhole, TheNameItselfIsNeverRemovedAsALeftover) {
    fs::remove(path());
    fs::rename(kept(), path());
    entry.kept = path();
    for (const bool dry_run : {true, false}) {
        const undo_result r = undo_entry(entry, dry_run);
        EXPECT_EQ(r.outcome, undo_outcome::already_as_before);
        EXPECT_FALSE(r.kept_removed);
        EXPECT_EQ(testing::read_file(path()), old_content);
    }
}

// A run cut short between its two renames on a file system without hard links: the old file at
// the kept name, none at the name. It goes back there, the very file that was kept.
TEST_F(UndoWhole, AnEmptyNameGetsTheKeptFileBack) {
    fs::remove(path());
    EXPECT_EQ(undo_entry(entry, true).outcome, undo_outcome::put_back_into_empty_name);
    EXPECT_FALSE(testing::file_exists(path())) << "a dry run changes nothing";
    EXPECT_EQ(undo_entry(entry, false).outcome, undo_outcome::put_back_into_empty_name);
    EXPECT_EQ(testing::read_file(path()), old_content);
    EXPECT_EQ(identity_of_path(path()), entry.kept_identity);
    EXPECT_FALSE(testing::file_exists(kept()));
    EXPECT_EQ(undo_entry(entry, false).outcome, undo_outcome::already_as_before);

    // Another file at the kept name is left there; with none at either, nothing is put back.
    fs::rename(path(), path() + ".moved");
    testing::write_file(kept(), old_content);
    EXPECT_EQ(undo_entry(entry, false).outcome, undo_outcome::kept_changed);
    EXPECT_FALSE(testing::file_exists(path()));
    fs::remove(kept());
    const undo_result neither = undo_entry(entry, false);
    EXPECT_EQ(neither.outcome, undo_outcome::cannot_open);
    EXPECT_EQ(neither.error, ENOENT);
}

// Already as before, with the kept name left behind: by a run killed between its link and its
// rename (a second link to the file at the name), or by an undo killed before its removal (the
// run's file). It goes; anything else under that name stays.
TEST_F(UndoWhole, AKeptNameLeftBehindGoesOnlyWhenItHoldsTheRunsFiles) {
    const struct {
        const char* what;
        void (*leave)(UndoWhole& t);
        bool removed;
    } cases[] = {
        {"a second link to the file at the name",
         [](UndoWhole& t) {
             fs::remove(t.path());
             fs::create_hard_link(t.kept(), t.path());
         },
         true},
        {"the run's file",
         [](UndoWhole& t) {
             ASSERT_EQ(renameat2(AT_FDCWD, t.kept().c_str(), AT_FDCWD, t.path().c_str(), RENAME_EXCHANGE), 0);
         },
         true},
        {"the run's file written since",
         [](UndoWhole& t) {
             ASSERT_EQ(renameat2(AT_FDCWD, t.kept().c_str(), AT_FDCWD, t.path().c_str(), RENAME_EXCHANGE), 0);
             time_moved(t.kept(), t.entry, 1);
         },
         false},
        {"another file",
         [](UndoWhole& t) {
             fs::rename(t.path(), t.path() + ".moved");
             fs::rename(t.kept(), t.path());
             testing::write_file(t.kept(), t.new_content);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.leave(*this);
        const bytes left = testing::read_file(kept());
        const undo_result dry = undo_entry(entry, true);
        EXPECT_EQ(dry.outcome, undo_outcome::already_as_before);
        EXPECT_EQ(dry.kept_removed, c.removed);
        EXPECT_TRUE(testing::file_exists(kept())) << "a dry run removes nothing";
        const undo_result r = undo_entry(entry, false);
        EXPECT_EQ(r.outcome, undo_outcome::already_as_before);
        EXPECT_EQ(r.kept_removed, c.removed);
        EXPECT_EQ(testing::file_exists(kept()), !c.removed);
        if (!c.removed) {
            EXPECT_EQ(testing::read_file(kept()), left);
        }
        EXPECT_EQ(testing::read_file(path()), old_content);
    }
}

// Whether a lock on the file of inode inode waits in the kernel (/proc/locks marks a waiter "->"),
// as an undo does that found the name empty and now waits for the kept file's lock.
bool a_lock_waits_on(ino_t inode) {
    std::ifstream locks("/proc/locks");
    std::string suffix(1, ':');
    suffix += std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find(" -> ") != std::string::npos && line.find(suffix) != std::string::npos) return true;
    }
    return false;
}

// An undo that found the image's name empty puts the kept file back without replacing anything:
// should a file take the name while it waits for the kept file's lock, the rename into the name
// fails (EEXIST), that file stays as it is, and so does the kept file with the old content.
TEST_F(UndoWhole, AFileThatTakesTheEmptyNameMeanwhileIsNeverReplaced) {
    fs::remove(path());
    file_descriptor held = open_file(kept().c_str(), O_RDWR);
    ASSERT_TRUE(held.is_open());
    ASSERT_TRUE(lock_header(held.get()));
    struct stat kept_info {};
    ASSERT_EQ(fstat(held.get(), &kept_info), 0);
    undo_result result;
    std::thread undo([&] { result = undo_entry(entry, false); });
    bool waiting = false;
    for (int i = 0; i < 1000 && !(waiting = a_lock_waits_on(kept_info.st_ino)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // What another program writes under the name meanwhile.
    const bytes newcomer = {'n', 'e', 'w', 'c', 'o', 'm', 'e', 'r'};
    testing::write_file(path(), newcomer);
    held = file_descriptor();
    undo.join();
    ASSERT_TRUE(waiting) << "the undo never waited for the kept file's lock";
    EXPECT_EQ(result.outcome, undo_outcome::other_file);
    EXPECT_EQ(result.error, EEXIST);
    EXPECT_EQ(testing::read_file(path()), newcomer) << "the file that took the name stays";
    EXPECT_EQ(testing::read_file(kept()), old_content) << "the old file waits at the kept name";
    EXPECT_EQ(identity_of_path(kept()), entry.kept_identity);
}

// Two undos of one entry take turns under the header's lock: the second waits while the first
// exchanges the names and removes the run's file, then finds the old file back.
TEST_F(UndoWhole, WaitsForTheLockAnotherUndoHoldsAndThenFindsTheOldFileBack) {
    file_descriptor held = open_file(path().c_str(), O_RDWR);
    ASSERT_TRUE(held.is_open());
    ASSERT_TRUE(lock_header(held.get()));
    undo_result waited;
    std::thread other([&] { waited = undo_entry(entry, false); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // What the first undo does while it holds the lock.
    const bool exchanged = renameat2(AT_FDCWD, kept().c_str(), AT_FDCWD, path().c_str(), RENAME_EXCHANGE) == 0;
    const bool removed = exchanged && unlink(kept().c_str()) == 0;
    held = file_descriptor();
    other.join();
    ASSERT_TRUE(exchanged && removed) << "the undo did not wait for the lock";
    EXPECT_EQ(waited.outcome, undo_outcome::already_as_before);
    EXPECT_EQ(testing::read_file(path()), old_content);
    EXPECT_EQ(identity_of_path(path()), entry.kept_identity);
}

}  // namespace
}  // namespace tolvane
