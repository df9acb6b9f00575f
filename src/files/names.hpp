#pragma once

// Names as the program holds them, and how they meet a case-sensitive file system.

#include <dirent.h>
#include <limits.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

constexpr std::size_t name_field_size = 80;  // at most 79 bytes and the terminator
using name_field = std::array<char, name_field_size>;
// A name as the subcommands take it: a path as long as the system allows, and the terminator.
using path_field = std::array<char, PATH_MAX>;

// The longest names a run takes. The prompt's are DOS's, 79 bytes for the whole path; the
// subcommands' the file system's, NAME_MAX bytes a name and PATH_MAX less one a path.
struct name_limits {
    std::size_t path;
    std::size_t entry;
};
inline constexpr name_limits prompt_name_limits = {name_field_size - 1, name_field_size - 1};
inline constexpr name_limits system_name_limits = {PATH_MAX - 1, NAME_MAX};

// Unicode simple case folding (files/case_folding), character by character for UTF-8 names and
// byte by byte elsewhere: the one rule by which every name is compared ignoring case.
// lower_ascii folds an ASCII letter alone, for words of the command line.
char lower_ascii(char c);
bool equal_ignoring_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);
// Name order ignoring case; names that differ only in case go in byte order, so the order is
// the same on every run.
bool before_ignoring_case(std::string_view a, std::string_view b);

// An open directory stream, closed on every path; get() is null when opening failed.
class directory {
public:
    explicit directory(const char* path) : stream_(opendir(path)) {}
    directory(const directory&) = delete;
    directory& operator=(const directory&) = delete;
    ~directory() {
        if (stream_ != nullptr) closedir(stream_);
    }
    DIR* get() const { return stream_; }

private:
    DIR* stream_;
};

// The current folder's path, or "." when it cannot be had.
std::string current_folder();

// The file path leads to, through every symbolic link, as an absolute path; empty, error set,
// when it cannot be had.
std::string real_path_of(const std::string& path, int& error);

// True for a name ending in .NES in any letter case: the files a listing or a walk shows.
bool has_image_extension(std::string_view name);

// Copies text into field; false (field untouched) when it does not fit.
bool copy_name(std::span<char> field, const char* text);
// The DOS upper-casing of shown names and the outputs' new names: ASCII letters only, every
// other byte as it is.
void to_upper_ascii(std::span<char> field);

// Finds the file a name means. Each component is taken as spelled when it exists; otherwise the
// directory is searched for an entry that matches ignoring case (which may take more or fewer
// bytes than the given spelling, where the result still fits the field). Components with no match
// keep the given spelling, so a file still to be created gets the program's own name.
void resolve_name_case(const char* name, std::span<char> resolved);

// True when both names exist and are the same file (device and inode), links and case included.
bool same_file(const char* a, const char* b);

// True when anything holds the name: a file, a folder, a FIFO or a link (a dangling one too).
bool name_is_taken(const char* path);

// Resolves the last component of path alone, as resolve_name_case does each one: as spelled when
// it exists, else the entry of its folder that matches ignoring case, else unchanged.
void resolve_entry_case(std::span<char> path);

// Where the last component of path begins: after its last '/', or 0.
std::size_t entry_start(const char* path);

// Writes ext over the file's name from its last dot on, or appends it when the name (after the
// last '/') has no dot. False, with name unchanged, when the result would not fit the field.
bool replace_extension(std::span<char> name, const char* ext);

// For completing a typed name: every entry of the folder named in text whose name begins with
// the rest of text, ignoring case, as the folder part resolves on disk; folders end in '/'.
// Hidden entries only when the typed rest begins with a dot. In name order ignoring case.
std::vector<std::string> names_starting_with(const std::string& text);
// The longest start all names share ignoring case, spelled as in the first; names not empty.
std::string common_prefix_ignoring_case(const std::vector<std::string>& names);

// A file as the program names it: shown is the upper-case name (the name field, and the stem of
// every output name); path the file it means on disk. For the open image, the file it was found
// as (the user's spelling first, then ignoring case); for an output, the output's existing
// spelling in the image's folder, or the upper-case one.
struct file_name {
    path_field shown{};
    path_field path{};
};

// The image a typed name means, by the rules above.
file_name image_name_for(const char* typed);

}  // namespace tolvane
