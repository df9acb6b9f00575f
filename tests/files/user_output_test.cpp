// Where an output the user names goes: through links to the file they name, never the link
// itself; anything but a regular file or nothing at the end refuses it.

#include "files/user_output.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "support/fixtures.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

TEST(UserOutput, LinksAreFollowedToARegularFileOrToNothing) {
    testing::temp_dir dir;
    const std::string real = fs::canonical(dir.path()).string();
    fs::create_directories(dir.file("folder/deeper"));
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    testing::write_file(dir.file("file"), {1});
    testing::write_file(dir.file("folder/deeper/victim"), {2});
    fs::create_symlink("fifo", dir.file("to-fifo"));
    fs::create_symlink("folder", dir.file("to-folder"));
    fs::create_symlink("folder/deeper/victim", dir.file("to-file"));
    fs::create_symlink("to-file", dir.file("to-link-to-file"));
    fs::create_symlink("deeper/new", dir.file("folder/to-nothing"));
    fs::create_symlink("folder/to-nothing", dir.file("to-link-to-nothing"));
    fs::create_symlink(dir.file("folder/absolute-new"), dir.file("absolute-to-nothing"));
    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));
    const struct {
        const char* what;
        std::string named;
        user_output_kind kind;
        std::string path;  // for file
        int error = 0;     // for cannot_resolve
    } cases[] = {
        {"standard output", "-", user_output_kind::standard_output, ""},
        {"nothing", dir.file("absent"), user_output_kind::file, dir.file("absent")},
        {"a regular file", dir.file("file"), user_output_kind::file, dir.file("file")},
        {"a folder", dir.file("folder"), user_output_kind::folder, ""},
        {"a FIFO", dir.file("fifo"), user_output_kind::not_regular, ""},
        {"a device", "/dev/null", user_output_kind::not_regular, ""},
        {"a link to a FIFO", dir.file("to-fifo"), user_output_kind::not_regular, ""},
        {"a link to a folder", dir.file("to-folder"), user_output_kind::folder, ""},
        {"a link to a file", dir.file("to-file"), user_output_kind::file, real + "/folder/deeper/victim"},
        {"a link to a link to a file", dir.file("to-link-to-file"), user_output_kind::file,
         real + "/folder/deeper/victim"},
        {"a link to nothing, relative to its own folder", dir.file("folder/to-nothing"), user_output_kind::file,
         dir.file("folder/deeper/new")},
        {"a link to a link to nothing", dir.file("to-link-to-nothing"), user_output_kind::file,
         dir.file("folder/deeper/new")},
        {"an absolute link to nothing", dir.file("absolute-to-nothing"), user_output_kind::file,
         dir.file("folder/absolute-new")},
        {"a loop of links", dir.file("loop-a"), user_output_kind::cannot_resolve, "", ELOOP},
        // A name the file system cannot hold is refused now, before any temporary is made for it.
        {"a name of the longest a folder takes", dir.file(std::string(NAME_MAX, 'n')), user_output_kind::file,
         dir.file(std::string(NAME_MAX, 'n'))},
        {"a name one byte longer", dir.file(std::string(NAME_MAX + 1, 'n')), user_output_kind::cannot_resolve, "",
         ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const user_output r = resolve_user_output(c.named);
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind == user_output_kind::file) {
            EXPECT_EQ(r.path, c.path);
        }
        if (c.kind == user_output_kind::cannot_resolve) {
            EXPECT_EQ(r.error, c.error);
        }
    }
}

}  // namespace
}  // namespace tolvane
