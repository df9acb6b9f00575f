/*
 * Finds the journals a user's own runs left in one folder, and reads the command back out of a
 * journal's name. The listing makes one pass over the open folder, keeps the entries that pass its
 * filters and sorts them at the end. It tests an entry's ending, type and owner but not the rest
 * of its name, so a listed file may be one whose command comes back empty.
 */
#include "files/journal_list.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

namespace tolvane {

namespace {

constexpr std::string_view journal_ending = ".journal";

struct folder_closer {
    void operator()(DIR* d) const { closedir(d); }
};

// Two entries of one folder differ in name, so the last comparison leaves no ties and the order
// does not depend on how the folder was read.
bool newer(const journal_file& a, const journal_file& b) {
    if (a.modified.seconds != b.modified.seconds) return a.modified.seconds > b.modified.seconds;
    if (a.modified.nanoseconds != b.modified.nanoseconds) return a.modified.nanoseconds > b.modified.nanoseconds;
    return a.name > b.name;
}

bool is_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

journal_listing list_journals(const std::string& folder) {
    journal_listing listing;
    const std::unique_ptr<DIR, folder_closer> d(opendir(folder.c_str()));
    if (!d) {
        if (errno == ENOENT) {
            listing.missing = true;
        } else {
            listing.error = errno;
        }
        return listing;
    }
    const int fd = dirfd(d.get());
    for (;;) {
        // A null from readdir means either the end or a failure, and errno alone tells them apart;
        // the calls below may have set it, so it is cleared before each read. Journals found
        // before a failure are still returned, sorted, along with the error.
        errno = 0;
        const dirent* entry = readdir(d.get());
        if (entry == nullptr) {
            if (errno != 0) listing.error = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name.size() <= journal_ending.size() || !name.ends_with(journal_ending)) continue;
        struct stat info {};
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (info.st_uid != geteuid()) continue;  // another user's run, not one of this user's
        listing.journals.push_back({folder + "/" + name, name, modification_time_of(info)});
    }
    std::sort(listing.journals.begin(), listing.journals.end(), newer);
    return listing;
}

std::string journal_command(const std::string& name) {
    // COMMAND - YYYYMMDD T HHMMSS Z - PID [-N] .journal
    const std::size_t dash = name.find('-');
    if (dash == std::string::npos || dash == 0) return "";
    const std::string_view rest = std::string_view(name).substr(dash + 1);
    constexpr std::size_t stamp = 16;  // YYYYMMDDTHHMMSSZ
    // The size is tested first because rest[16] needs 17 bytes. In
    // "set-20240102T030405Z-77.journal" the dash is at 3 and rest has 'T' at 8, 'Z' at 15 and '-'
    // at 16, which gives "set"; what follows that dash is not looked at.
    if (rest.size() < stamp + 1 || !is_digits(rest.substr(0, 8)) || rest[8] != 'T' || !is_digits(rest.substr(9, 6)) ||
        rest[15] != 'Z' || rest[stamp] != '-') {
        return "";
    }
    return name.substr(0, dash);
}

}  // namespace tolvane
