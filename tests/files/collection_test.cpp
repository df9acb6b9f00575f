#include "files/collection.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::write_file;
namespace fs = std::filesystem;

class Walk : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"b.nes", "A.NES", "c.Nes", "notes.txt", "sub/z.nes", "sub/deep/y.NES",
                                 "Sub2/x.nes", "sub/skip.txt"}) {
            fs::create_directories(fs::path(dir.file(name)).parent_path());
            write_file(dir.file(name), testing::make_image({1, 0, 0, 0, ""}));
        }
        fs::create_directory(dir.file("folder.nes"));
        write_file(dir.file("folder.nes/w.nes"), {'N'});
        fs::create_directory_symlink(".", dir.file("loop"));
        fs::create_directory_symlink("sub", dir.file("link.nes"));  // a link to a folder, named as an image
        fs::create_symlink("A.NES", dir.file("alias.nes"));
        fs::create_symlink("nowhere", dir.file("dangling.nes"));
    }
    // Each entry as its path below the folder, with a mark for what it is.
    std::vector<std::string> walked(bool recursive) const {
        std::vector<std::string> names;
        walk_image_entries(dir.path(), recursive,
                           {[&](const folder_entry& e) {
                                names.push_back(e.path.substr(dir.path().size() + 1) + kind_mark(e.kind));
                            },
                            [](const folder_problem& p) { ADD_FAILURE() << p.path << ": " << p.error; }});
        return names;
    }
    static const char* kind_mark(entry_kind kind) {
        switch (kind) {
        case entry_kind::regular: return "";
        case entry_kind::directory: return "/";
        case entry_kind::other: return "|";
        case entry_kind::unknown: return "?";
        }
        return "!";
    }

    testing::temp_dir dir;
};

TEST_F(Walk, AFolderGivesItsImageEntriesInNameOrderIgnoringCase) {
    ASSERT_EQ(mkfifo(dir.file("pipe.nes").c_str(), 0600), 0);
    EXPECT_EQ(walked(false), (std::vector<std::string>{"A.NES", "alias.nes", "b.nes", "c.Nes", "dangling.nes?",
                                                       "folder.nes/", "link.nes/", "pipe.nes|"}));
}

TEST_F(Walk, RecursiveWalksEveryFolderInItsPlaceAndNeverFollowsALinkToAFolder) {
    // The link to a folder is an entry like any other (it leads to a folder), never walked into.
    EXPECT_EQ(walked(true), (std::vector<std::string>{"A.NES", "alias.nes", "b.nes", "c.Nes", "dangling.nes?",
                                                      "folder.nes/w.nes", "link.nes/", "sub/deep/y.NES",
                                                      "sub/z.nes", "Sub2/x.nes"}));
}

TEST_F(Walk, AFolderThatCannotBeOpenedIsAProblemNotAnEnd) {
    std::vector<folder_problem> problems;
    std::vector<std::string> files;
    const folder_visitor visit{[&](const folder_entry& e) { files.push_back(e.path); },
                               [&](const folder_problem& p) { problems.push_back(p); }};
    walk_image_entries(dir.file("missing"), true, visit);
    walk_image_entries(dir.file("sub"), false, visit);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].path, dir.file("missing"));
    EXPECT_EQ(problems[0].error, ENOENT);
    EXPECT_EQ(files, std::vector<std::string>{dir.file("sub") + "/z.nes"});
}

TEST_F(Walk, EachEntryCarriesItsSizeAndDate) {
    struct stat info;
    ASSERT_EQ(stat(dir.file("b.nes").c_str(), &info), 0);
    std::vector<folder_entry> entries;
    walk_image_entries(dir.path(), false, {[&](const folder_entry& e) { entries.push_back(e); }, {}});
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[2].name, "b.nes");
    EXPECT_EQ(entries[2].size, 16u + 16384);
    EXPECT_EQ(entries[2].modified, info.st_mtime);
}

}  // namespace
}  // namespace tolvane
