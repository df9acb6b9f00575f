/*
 * Runs output_set against a real temporary folder. A begin call hands out a descriptor, the test
 * writes bytes to it, finish_file ends that file, and commit puts the finished files under their
 * names; a set destroyed without a commit must leave the folder as it was. The tests check the
 * returned write_result, the contents and the folder's listing together, so a leftover temporary
 * file fails them as wrong bytes do. Replacements also carry the identity of the file that was
 * read, and must be refused when the name no longer holds that file.
 */
#include "files/output_set.hpp"

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

// Hidden names are listed too, since directory_iterator leaves out only . and .., so a temporary
// or kept file that starts with a dot is seen. Subfolders are not entered: elsewhere/target shows
// up as elsewhere alone.
std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Writes data as the next file of outputs.
write_result add(output_set& outputs, const std::string& path, const bytes& data) {
    int fd = -1;
    const write_result begun = outputs.begin_file(path, fd);
    // A refusal goes back unchanged, so a test can look at the outcome and error begin_file gave;
    // fd is not used then.
    if (begun.outcome != write_outcome::ok) return begun;
    // A short count is a failure as well, and finish_file is not reached after it.
    if (write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) return {write_outcome::destination_failed, errno};
    return outputs.finish_file();
}

// GoogleTest builds a new fixture object for each test, so each one starts with a folder of its
// own.
class OutputSet : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return dir.file(name); }
    testing::temp_dir dir;
};

TEST_F(OutputSet, NothingChangesBeforeTheCommitAndNothingStaysWithoutOne) {
    // One of the two names is taken and the other free, so both an early overwrite and an early
    // creation would be noticed.
    write_file(at("GAME.PRM"), {'o', 'l', 'd'});
    const std::set<std::string> before = entries(dir.path());
    {
        // The inner block ends the set's life without a commit; the checks after it depend on the
        // destructor having run.
        output_set outputs;
        ASSERT_EQ(add(outputs, at("GAME.PRM"), {1, 2, 3, 4}).outcome, write_outcome::ok);
        ASSERT_EQ(add(outputs, at("GAME.PRG"), {5, 6}).outcome, write_outcome::ok);
        EXPECT_EQ(read_file(at("GAME.PRM")), (bytes{'o', 'l', 'd'}));
        EXPECT_FALSE(testing::file_exists(at("GAME.PRG")));
        // Each finished output waits in a file of its own in the same folder: one entry before,
        // three now.
        EXPECT_EQ(entries(dir.path()).size(), before.size() + 2) << "two temporary files";
    }
    EXPECT_EQ(entries(dir.path()), before) << "the temporary files are gone";
    EXPECT_EQ(read_file(at("GAME.PRM")), (bytes{'o', 'l', 'd'}));
}

TEST_F(OutputSet, ACommitReplacesLinksAndFifosInsteadOfWritingThroughThem) {
    fs::create_directory(at("elsewhere"));
    write_file(at("elsewhere/target"), {'t'});
    // The target of a relative link is resolved from the link's own folder, so this one leads to
    // the file just written.
    fs::create_symlink("elsewhere/target", at("GAME.FAM"));
    // A dangling link: opening it for writing with creation allowed would make the file nowhere,
    // which is checked for below.
    fs::create_symlink("nowhere", at("GAME.PRM"));
    write_file(at("GAME.PRG"), {'o', 'l', 'd'});
    // GAME.PRG and GAME.CHR are now one file with two names. Written in place, both would end with
    // the same bytes; replaced, they hold 2, 2, 2 and 3, 3, 3.
    fs::create_hard_link(at("GAME.PRG"), at("GAME.CHR"));
    // Opening a FIFO for writing can block until a reader comes, and none ever does here, so an
    // output that opened this name could hang the test.
    ASSERT_EQ(mkfifo(at("GAME.BIN").c_str(), 0600), 0);

    output_set outputs;
    const char* names[] = {"GAME.FAM", "GAME.PRM", "GAME.PRG", "GAME.CHR", "GAME.BIN"};
    // Four at a time at most: a command writes three.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(add(outputs, at(names[i]), bytes(3, std::uint8_t(i))).outcome, write_outcome::ok);
    ASSERT_EQ(outputs.commit().outcome, write_outcome::ok);
    for (int i = 0; i < 4; ++i) {
        // symlink_status does not follow links, so a link left at the name would fail here even if
        // it led to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at(names[i])))) << names[i];
        EXPECT_EQ(read_file(at(names[i])), bytes(3, std::uint8_t(i))) << names[i];
    }
    EXPECT_EQ(read_file(at("elsewhere/target")), (bytes{'t'})) << "nothing written through the link";
    EXPECT_FALSE(testing::file_exists(at("nowhere"))) << "a dangling link's target is not created";

    // The loops above stop at index 3; the FIFO, the fifth name, gets a set of its own.
    output_set fifo;
    ASSERT_EQ(add(fifo, at("GAME.BIN"), {9}).outcome, write_outcome::ok);
    ASSERT_EQ(fifo.commit().outcome, write_outcome::ok);
    EXPECT_EQ(read_file(at("GAME.BIN")), (bytes{9}));
    // The five GAME names and the folder elsewhere.
    EXPECT_EQ(entries(dir.path()).size(), 6u) << "no temporary file is left";
}

TEST_F(OutputSet, AFailedCommitPutsBackWhatItHadReplaced) {
    write_file(at("GAME.PRM"), {'o', 'l', 'd'});
    output_set outputs;
    ASSERT_EQ(add(outputs, at("GAME.PRM"), {1}).outcome, write_outcome::ok);
    ASSERT_EQ(add(outputs, at("GAME.PRG"), {2}).outcome, write_outcome::ok);
    ASSERT_EQ(add(outputs, at("GAME.CHR"), {3}).outcome, write_outcome::ok);
    // A folder takes the second name before the commit.
    fs::create_directory(at("GAME.PRG"));
    // With a file inside, the folder cannot be removed as an empty one could, and its content
    // shows that the commit left it alone.
    write_file(at("GAME.PRG/inside"), {'i'});
    const write_result r = outputs.commit();
    // begin_file had accepted this name while it was free, so the obstacle is met only at the
    // commit, after GAME.PRM has already been replaced.
    EXPECT_EQ(r.outcome, write_outcome::cannot_replace_destination);
    EXPECT_EQ(r.error, EISDIR);
    EXPECT_EQ(read_file(at("GAME.PRM")), (bytes{'o', 'l', 'd'})) << "the first output was put back";
    EXPECT_EQ(read_file(at("GAME.PRG/inside")), (bytes{'i'}));
    // The third output comes after the one that failed, so it must not appear even though it was
    // written and finished.
    EXPECT_FALSE(testing::file_exists(at("GAME.CHR")));
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"GAME.PRM", "GAME.PRG"}));
}

// A Pasofami set whose first, second or third output cannot take its name at the commit: every
// output already in place is taken back, old files and missing names alike, and no temporary file
// stays; the later ones never arrive.
TEST_F(OutputSet, ASetWhoseNthOutputCannotTakeItsNameRollsBackWhole) {
    // The outputs are added in this order, and the expectations below rely on the commit taking
    // them in the same order.
    const char* names[] = {"GAME.PRM", "GAME.PRG", "GAME.CHR"};
    for (std::size_t failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(names[failing]);
        // A folder for each round, because a round leaves a directory under one of the names.
        testing::temp_dir folder;
        const auto in = [&folder](const char* name) { return folder.file(name); };
        // Old files under two of the names, none under the PRG's; distinct bytes in each.
        write_file(in("GAME.PRM"), {'o', 'l', 'd', 'M'});
        write_file(in("GAME.CHR"), {'o', 'l', 'd', 'C'});
        output_set outputs;
        for (std::size_t i = 0; i < 3; ++i) {
            // The new files are filled with 0x10, 0x11 and 0x12, none of which occurs in the old
            // contents, so a file not put back cannot pass for an old one.
            ASSERT_EQ(add(outputs, in(names[i]), bytes(4, std::uint8_t(0x10 + i))).outcome, write_outcome::ok);
        }
        // The failing output's name becomes a folder before the commit.
        fs::remove(in(names[failing]));
        // Where the failing name is GAME.PRG there was no old file; fs::remove then just returns
        // false, and the folder is made all the same.
        fs::create_directory(in(names[failing]));
        const write_result r = outputs.commit();
        EXPECT_EQ(r.outcome, write_outcome::cannot_replace_destination);
        EXPECT_EQ(r.error, EISDIR);
        // Expected names by round: GAME.PRM and GAME.CHR when the first fails, all three when the
        // second fails, GAME.PRM and GAME.CHR when the third fails. In that last round GAME.PRG
        // had been put in place and must be gone again.
        std::set<std::string> expected = {names[failing]};
        // In round 0 GAME.PRM is itself the folder, so there is no old content to read.
        if (failing != 0) {
            EXPECT_EQ(read_file(in("GAME.PRM")), (bytes{'o', 'l', 'd', 'M'})) << "the PRM put back";
            expected.insert("GAME.PRM");
        }
        if (failing != 2) {
            EXPECT_EQ(read_file(in("GAME.CHR")), (bytes{'o', 'l', 'd', 'C'})) << "the CHR never replaced";
            expected.insert("GAME.CHR");
        }
        EXPECT_TRUE(fs::is_directory(in(names[failing])));
        EXPECT_EQ(entries(folder.path()), expected) << "no PRG where none was, no temporary file";
    }
}

TEST_F(OutputSet, RefusesAFolderAndKeepsTheModeOfAnOldOutput) {
    fs::create_directory(at("GAME.FAM"));
    output_set folder;
    // The folder is there before the output begins, so the refusal comes from begin_file as
    // cannot_open_destination, not from the commit as cannot_replace_destination.
    const write_result refused = add(folder, at("GAME.FAM"), {1});
    EXPECT_EQ(refused.outcome, write_outcome::cannot_open_destination);
    EXPECT_EQ(refused.error, EISDIR);

    write_file(at("GAME.PRM"), {'o'});
    // 0600 differs from the mode a new file gets under a usual mask, so a replacement made with
    // default permissions would be noticed.
    fs::permissions(at("GAME.PRM"), fs::perms::owner_read | fs::perms::owner_write);
    // umask can be read only by setting it, hence a second call that puts the old mask back at
    // once.
    const mode_t mask = umask(022);
    umask(mask);
    output_set outputs;
    ASSERT_EQ(add(outputs, at("GAME.PRM"), {1}).outcome, write_outcome::ok);
    ASSERT_EQ(add(outputs, at("GAME.PRG"), {2}).outcome, write_outcome::ok);
    ASSERT_EQ(outputs.commit().outcome, write_outcome::ok);
    struct stat prm, prg;
    ASSERT_EQ(stat(at("GAME.PRM").c_str(), &prm), 0);
    ASSERT_EQ(stat(at("GAME.PRG").c_str(), &prg), 0);
    EXPECT_EQ(prm.st_mode & 0777, 0600u) << "the old output's permissions";
    // With a mask of 022, for example, 0666 becomes 0644.
    EXPECT_EQ(prg.st_mode & 0777, 0666u & ~mask) << "a new file's mode";
}


// stat follows links, so a link's target is what gets identified. The check is an EXPECT because
// GoogleTest's ASSERT macros return without a value and cannot stand in a function that returns
// one.
file_identity identity_at(const std::string& path) {
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return identity_of(info);
}

TEST_F(OutputSet, AReplacementTakesThePlaceOfTheFileReadAndOfNoOther) {
    const std::string image = dir.file("GAME.NES");
    // The three blocks below share this name and run in order: the image holds 1, 2, 3, then
    // "new", then 9, 9, and is gone at the end.
    write_file(image, {1, 2, 3});
    {
        // Still the file read: replaced.
        output_set outputs;
        int fd = -1;
        ASSERT_EQ(outputs.begin_replacement(image, identity_at(image), fd).outcome, write_outcome::ok);
        ASSERT_EQ(write(fd, "new", 3), 3);
        ASSERT_EQ(outputs.finish_file().outcome, write_outcome::ok);
        EXPECT_EQ(outputs.commit().outcome, write_outcome::ok);
        EXPECT_EQ(read_file(image), (bytes{'n', 'e', 'w'}));
    }
    {
        // Another file put in its place meanwhile: nothing changes, and commit says so.
        const file_identity read_one = identity_at(image);
        output_set outputs;
        int fd = -1;
        ASSERT_EQ(outputs.begin_replacement(image, read_one, fd).outcome, write_outcome::ok);
        ASSERT_EQ(write(fd, "newer", 5), 5);
        ASSERT_EQ(outputs.finish_file().outcome, write_outcome::ok);
        // The other file exists beside the image before it is renamed over it, so the two cannot
        // share an inode number and the identities must differ.
        write_file(dir.file("other"), {9, 9});
        ASSERT_EQ(rename(dir.file("other").c_str(), image.c_str()), 0);
        const write_result r = outputs.commit();
        EXPECT_EQ(r.outcome, write_outcome::cannot_replace_destination);
        // changed marks the refusal as one caused by the name no longer holding the file that was
        // read.
        EXPECT_TRUE(r.changed);
        EXPECT_EQ(read_file(image), (bytes{9, 9}));
        EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"GAME.NES"})) << "no temporary file is left";
    }
    {
        // Gone: nothing is created in its place.
        const file_identity read_one = identity_at(image);
        output_set outputs;
        int fd = -1;
        ASSERT_EQ(outputs.begin_replacement(image, read_one, fd).outcome, write_outcome::ok);
        // Nothing was written to fd: an empty output can be finished too, and only the missing
        // name matters here.
        ASSERT_EQ(outputs.finish_file().outcome, write_outcome::ok);
        ASSERT_EQ(unlink(image.c_str()), 0);
        EXPECT_TRUE(outputs.commit().changed);
        EXPECT_TRUE(entries(dir.path()).empty());
    }
}

// The file read, still of its name, but written by another program: before the new file takes
// the name, or while it does (seen on the file moved aside, which then comes back).
TEST_F(OutputSet, AReplacementTakesNoPlaceOfAFileWrittenSinceItWasRead) {
    const std::string image = dir.file("GAME.NES");
    for (const bool keeping : {false, true}) {
        for (const int true_answers : {0, 1}) {
            SCOPED_TRACE(std::string(keeping ? "keeping, " : "") + (true_answers == 0 ? "before" : "while"));
            write_file(image, {1, 2, 3});
            const file_identity read_one = identity_at(image);
            int asked = 0;
            // Answers true the first true_answers times, then false. With 0 the first question
            // already gets a no, before the new file takes the name; with 1 the first gets a yes
            // and the second a no, when the old file has been moved aside.
            const auto unchanged = [&] { return asked++ < true_answers; };
            output_set outputs;
            int fd = -1;
            std::string kept;
            const write_result begun = keeping ? outputs.begin_replacement_keeping(image, read_one, fd, kept, unchanged)
                                               : outputs.begin_replacement(image, read_one, fd, unchanged);
            ASSERT_EQ(begun.outcome, write_outcome::ok);
            ASSERT_EQ(write(fd, "new", 3), 3);
            ASSERT_EQ(outputs.finish_file().outcome, write_outcome::ok);
            const write_result r = outputs.commit();
            EXPECT_EQ(r.outcome, write_outcome::cannot_replace_destination);
            EXPECT_TRUE(r.changed);
            // The commit stops asking at the first no: one question in the first case, two in the
            // second.
            EXPECT_EQ(asked, true_answers + 1);
            EXPECT_EQ(read_file(image), (bytes{1, 2, 3}));
            // The same identity as at the start: the file moved aside came back itself, not as a
            // copy of its bytes.
            EXPECT_EQ(identity_at(image), read_one);
            EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"GAME.NES"})) << "no kept and no temporary file";
        }
    }
}

// A replacement is the old file's owner's, group and mode alike, kept or not; only root may
// give a file away, so only root sees it.
TEST_F(OutputSet, AReplacementKeepsTheOwnerOfTheFileItReplaces) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file another user's";
    const std::string image = dir.file("GAME.NES");
    constexpr uid_t nobody = 65534;
    for (const bool keeping : {false, true}) {
        SCOPED_TRACE(keeping ? "keeping" : "not keeping");
        write_file(image, {1, 2, 3});
        ASSERT_EQ(chown(image.c_str(), nobody, nobody), 0);
        // 0640 is neither the 0600 nor the 0644 a newly created file would commonly have, so the
        // mode must have been taken from the old file.
        ASSERT_EQ(chmod(image.c_str(), 0640), 0);
        output_set outputs;
        int fd = -1;
        std::string kept;
        const write_result begun = keeping ? outputs.begin_replacement_keeping(image, identity_at(image), fd, kept)
                                           : outputs.begin_replacement(image, identity_at(image), fd);
        ASSERT_EQ(begun.outcome, write_outcome::ok);
        ASSERT_EQ(write(fd, "new", 3), 3);
        ASSERT_EQ(outputs.finish_file().outcome, write_outcome::ok);
        ASSERT_EQ(outputs.commit().outcome, write_outcome::ok);
        struct stat info;
        ASSERT_EQ(stat(image.c_str(), &info), 0);
        EXPECT_EQ(read_file(image), (bytes{'n', 'e', 'w'}));
        // This test runs as root, so a new file whose owner was not set would belong to user 0.
        EXPECT_EQ(info.st_uid, nobody);
        EXPECT_EQ(info.st_gid, nobody);
        // The wider mask takes in the set-user-ID, set-group-ID and sticky bits, which must be
        // clear as well.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        if (keeping) {
            ASSERT_EQ(unlink(kept.c_str()), 0);
        }
    }
}

TEST_F(OutputSet, AReplacementRefusesAFileTheUserMayNotWrite) {
    const std::string image = dir.file("GAME.NES");
    write_file(image, {1, 2, 3});
    testing::read_only_file read_only(image);
    // Permission bits do not stop root from writing, so the test goes on only where the protection
    // really holds.
    if (!read_only.in_force()) GTEST_SKIP() << "this file system cannot make a file read-only for root";
    output_set outputs;
    int fd = -1;
    // The refusal comes when the replacement begins, before any bytes are written, though a rename
    // alone would need write permission only on the folder.
    const write_result r = outputs.begin_replacement(image, identity_at(image), fd);
    EXPECT_EQ(r.outcome, write_outcome::cannot_open_destination);
    // Only that some error is reported is fixed here, not which one.
    EXPECT_NE(r.error, 0);
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"GAME.NES"}));
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// Reopening the unnamed namespace in the same source file continues the earlier one, so add,
// entries and identity_at can be used here too.
class OutputSetNames : public ::testing::Test {
protected:
    testing::temp_dir dir;
};

// Names as long as a folder holds, in bytes: the temporary and kept names are cut to fit, at a
// character's start, and nothing else is left once the set is committed.
TEST_F(OutputSetNames, NamesAsLongAsTheFolderAllowsAreWrittenWhole) {
    std::string multibyte;
    while (multibyte.size() + 2 <= 251) multibyte += "\xC3\xA9";  // é
    // The first name is 251 + 4 = 255 bytes. The second stops at 250 bytes of two-byte characters,
    // as one more would make 252, and comes to 254 with its ending; a cut at an odd byte would
    // split a character.
    for (const std::string& entry : {std::string(251, 'A') + ".png", multibyte + ".nes"}) {
        SCOPED_TRACE(entry.size());
        ASSERT_LE(entry.size(), std::size_t{NAME_MAX});
        const std::string path = dir.file(entry);
        output_set outputs;
        ASSERT_EQ(add(outputs, path, {1, 2}).outcome, write_outcome::ok);
        ASSERT_EQ(outputs.commit().outcome, write_outcome::ok);
        EXPECT_EQ(read_file(path), (bytes{1, 2}));

        const file_identity first = identity_at(path);
        output_set again;
        int fd = -1;
        std::string kept;
        ASSERT_EQ(again.begin_replacement_keeping(path, first, fd, kept).outcome, write_outcome::ok);
        // kept is a full path: taking off the folder and the slash leaves the length of the name
        // alone.
        EXPECT_LE(kept.size() - dir.path().size() - 1, std::size_t{NAME_MAX});
        ASSERT_EQ(write(fd, "n", 1), 1);
        ASSERT_EQ(again.finish_file().outcome, write_outcome::ok);
        ASSERT_EQ(again.commit().outcome, write_outcome::ok);
        EXPECT_EQ(read_file(kept), (bytes{1, 2}));
        std::filesystem::remove(kept);
        std::filesystem::remove(path);
        // The two known files have just been removed, so anything still listed is a leftover, and
        // the next round starts with an empty folder.
        EXPECT_TRUE(entries(dir.path()).empty());
    }
}

// A replacement that keeps the old file: the new one takes the name, the old one stays, the
// very file that was read, under the kept name; and where the name changed meanwhile, neither.
TEST_F(OutputSetNames, AKeepingReplacementLeavesTheFileReadAtTheKeptName) {
    const std::string image = dir.file("GAME.NES");
    write_file(image, {1, 2, 3});
    const file_identity read_one = identity_at(image);
    {
        output_set outputs;
        int fd = -1;
        std::string kept;
        ASSERT_EQ(outputs.begin_replacement_keeping(image, read_one, fd, kept).outcome, write_outcome::ok);
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix.
        EXPECT_EQ(kept.rfind(dir.path() + "/.GAME.NES.kept-", 0), 0u) << kept;
        EXPECT_FALSE(testing::file_exists(kept)) << "taken only by the commit";
        ASSERT_EQ(write(fd, "new", 3), 3);
        ASSERT_EQ(outputs.finish_file().outcome, write_outcome::ok);
        ASSERT_EQ(outputs.commit().outcome, write_outcome::ok);
        EXPECT_EQ(read_file(image), (bytes{'n', 'e', 'w'}));
        EXPECT_EQ(read_file(kept), (bytes{1, 2, 3}));
        // Equal bytes would also fit a copy; the identity shows that the old file itself is at the
        // kept name.
        EXPECT_EQ(identity_at(kept), read_one);
        EXPECT_EQ(entries(dir.path()).size(), 2u) << "no temporary file is left";
        // Removed so that the listing at the end of the next block can expect GAME.NES alone.
        std::filesystem::remove(kept);
    }
    {
        // Taken anew, because read_one names the old file, which the first block moved to the kept
        // name and then deleted.
        const file_identity now = identity_at(image);
        output_set outputs;
        int fd = -1;
        std::string kept;
        ASSERT_EQ(outputs.begin_replacement_keeping(image, now, fd, kept).outcome, write_outcome::ok);
        ASSERT_EQ(outputs.finish_file().outcome, write_outcome::ok);
        write_file(dir.file("other"), {9});
        ASSERT_EQ(rename(dir.file("other").c_str(), image.c_str()), 0);
        const write_result r = outputs.commit();
        EXPECT_EQ(r.outcome, write_outcome::cannot_replace_destination);
        EXPECT_TRUE(r.changed);
        EXPECT_EQ(read_file(image), (bytes{9}));
        // The kept name was chosen when the replacement began, but a refused commit must leave no
        // file there.
        EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"GAME.NES"})) << "no kept and no temporary file";
    }
}

}  // namespace
}  // namespace tolvane
