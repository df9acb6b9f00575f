#include "files/whole_rewrite.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;
using testing::folder_entries;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

// One rewrite of a 6-byte file named through a link, its bytes from 2 on (3 of them) after a new
// header, as the caller's steps answer.
struct rewrite_case {
    const char* name;
    rewrite_start start;
    bool unchanged;
    bool recorded;
    rewrite_end end;
    bool written;  // the new file took the name
    bool kept;     // the old file stays beside it
    bool asked_to_record;
};

class WholeRewrite : public ::testing::TestWithParam<rewrite_case> {};

TEST_P(WholeRewrite, TheLinksTargetIsWrittenOnlyWhenEveryStepAgreesAndTheJournalComesFirst) {
    const rewrite_case& t = GetParam();
    testing::temp_dir dir;
    fs::create_directory(dir.file("roms"));
    const std::string target = dir.file("roms/GAME.NES");
    const bytes old = {'a', 'b', 'c', 'd', 'e', 'f'};
    write_file(target, old);
    fs::create_symlink(target, dir.file("link.nes"));
    const file_descriptor source = open_file(target.c_str(), O_RDONLY);
    ASSERT_TRUE(source.is_open());
    struct stat info;
    ASSERT_EQ(fstat(source.get(), &info), 0);
    image_header header;
    for (std::size_t i = 0; i < header.bytes.size(); ++i) header.bytes[i] = static_cast<std::uint8_t>(0x40 + i);
    const std::set<std::string> before = folder_entries(dir.file("roms"));

    bool ready_asked = false;
    std::vector<journal_entry> recorded;
    bool on_disk_when_recorded = true;
    whole_rewrite_steps steps;
    steps.ready = [&] {
        ready_asked = true;
        // Nothing exists yet that the rewrite makes.
        EXPECT_EQ(folder_entries(dir.file("roms")), before);
        return t.start;
    };
    steps.unchanged = [&] { return t.unchanged; };
    steps.record = [&](const journal_entry& entry) {
        recorded.push_back(entry);
        on_disk_when_recorded = read_file(target) == old;
        return t.recorded;
    };
    const whole_rewrite_result r =
        rewrite_whole_file({dir.file("link.nes"), source.get(), identity_of(info), {}, header, 2, 3}, steps);

    EXPECT_TRUE(ready_asked);
    EXPECT_EQ(r.end, t.end);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.nes"))) << "the link itself is never replaced";
    bytes made(header.bytes.begin(), header.bytes.end());
    made.insert(made.end(), {'c', 'd', 'e'});
    EXPECT_EQ(read_file(target), t.written ? made : old);
    EXPECT_EQ(r.end == rewrite_end::tried && r.write.outcome == write_outcome::ok, t.written);
    EXPECT_EQ(recorded.size(), t.asked_to_record ? 1U : 0U);
    if (!recorded.empty()) {
        EXPECT_TRUE(on_disk_when_recorded) << "the entry comes before the new file takes the name";
        EXPECT_EQ(recorded[0].change, journal_change::whole);
        EXPECT_EQ(recorded[0].path, fs::canonical(target).string());
        EXPECT_EQ(recorded[0].kept, r.kept);
        EXPECT_EQ(recorded[0].new_header.bytes, header.bytes);
        EXPECT_EQ(recorded[0].size, made.size());
    }
    // Only the new file, and the old one at its kept name when kept: no temporary stays.
    std::set<std::string> expected = before;
    if (t.kept) expected.insert(fs::path(r.kept).filename().string());
    EXPECT_EQ(folder_entries(dir.file("roms")), expected);
    if (t.kept) {
        EXPECT_EQ(read_file(r.kept), old);
    }
}

constexpr rewrite_case rewrite_cases[] = {
    {"KeepsTheOldFile", rewrite_start::keep_old, true, true, rewrite_end::tried, true, true, true},
    {"ReplacesTheOldFile", rewrite_start::replace_old, true, true, rewrite_end::tried, true, false, false},
    {"StopsWhenNotReady", rewrite_start::stop, true, true, rewrite_end::stopped, false, false, false},
    {"StopsWhenTheEntryIsNotRecorded", rewrite_start::keep_old, true, false, rewrite_end::stopped, false, false, true},
    {"LeavesAFileWrittenMeanwhile", rewrite_start::keep_old, false, true, rewrite_end::tried, false, false, true},
    {"LeavesAFileWrittenMeanwhileUnkept", rewrite_start::replace_old, false, true, rewrite_end::tried, false, false,
     false},
};

INSTANTIATE_TEST_SUITE_P(Steps, WholeRewrite, ::testing::ValuesIn(rewrite_cases),
                         [](const ::testing::TestParamInfo<rewrite_case>& c) { return std::string(c.param.name); });

TEST(WholeRewriteFailures, ALinkToNothingAndAShortFileChangeNothing) {
    testing::temp_dir dir;
    write_file(dir.file("GAME.NES"), {'a', 'b'});
    fs::create_symlink(dir.file("gone"), dir.file("dangling.nes"));
    const file_descriptor source = open_file(dir.file("GAME.NES").c_str(), O_RDONLY);
    ASSERT_TRUE(source.is_open());
    struct stat info;
    ASSERT_EQ(fstat(source.get(), &info), 0);
    bool ready_asked = false;
    whole_rewrite_steps steps;
    steps.ready = [&] {
        ready_asked = true;
        return rewrite_start::keep_old;
    };
    steps.record = [](const journal_entry&) { return true; };

    const whole_rewrite_result dangling =
        rewrite_whole_file({dir.file("dangling.nes"), source.get(), identity_of(info), {}, {}, 0, 2}, steps);
    EXPECT_EQ(dangling.end, rewrite_end::cannot_resolve);
    EXPECT_EQ(dangling.write.error, ENOENT);
    EXPECT_FALSE(ready_asked) << "the real path comes before every check";

    const std::set<std::string> before = folder_entries(dir.path());
    const whole_rewrite_result short_file =
        rewrite_whole_file({dir.file("GAME.NES"), source.get(), identity_of(info), {}, {}, 0, 5}, steps);
    EXPECT_EQ(short_file.end, rewrite_end::tried);
    EXPECT_EQ(short_file.write.outcome, write_outcome::source_short);
    EXPECT_EQ(read_file(dir.file("GAME.NES")), (bytes{'a', 'b'}));
    EXPECT_EQ(folder_entries(dir.path()), before);
}

}  // namespace
}  // namespace tolvane
