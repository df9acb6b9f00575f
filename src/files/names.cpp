/*
 * Matches typed names to directory entries without regard to case, and compares, completes and
 * edits names held in fixed, zero-terminated fields. The comparisons walk both names through
 * next_folded_unit, so two names can match with different byte lengths. Resolving works from the
 * first component to the last, since a folder must have its spelling on disk before the next name
 * can be looked up in it. Completion resolves the typed folder this way, then filters and sorts
 * that folder's entries. Functions that fill a field check the room before they write and leave
 * space for the terminator.
 */
#include "files/names.hpp"

#include "files/case_folding.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace tolvane {

namespace {

// Uses lstat, so a dangling link counts as existing. A failure of any kind, a folder that may not
// be searched included, counts as absent.
bool exists(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0;
}

// Replaces the component at path[start, start+length) by the entry of its directory that
// matches it ignoring case; several matches give the first in byte order, so the choice is
// the same on every run. Folded alike, the entry may take more or fewer bytes than the
// component: it replaces it only where the whole path still fits the field. Returns the
// component's length afterwards.
std::size_t match_component(std::span<char> path, std::size_t start, std::size_t length) {
    // A view into path itself, not a copy: it must not be used once the bytes below are moved.
    const std::string_view wanted(path.data() + start, length);

    path_field parent{};
    if (start == 0) {
        std::strcpy(parent.data(), ".");
    } else {
        // The folder part keeps its trailing '/', and the zero-filled field supplies the
        // terminator.
        std::memcpy(parent.data(), path.data(), start);
    }
    directory dir(parent.data());
    if (dir.get() == nullptr) return length;

    std::string best;
    bool found = false;
    while (const dirent* entry = readdir(dir.get())) {
        if (!equal_ignoring_case(entry->d_name, wanted)) continue;
        if (!found || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
        found = true;
    }
    if (!found) return length;
    // The length of what follows the component, which has to survive the replacement. With start
    // 5, a 9-byte entry and 4 bytes after it, the path takes 18 bytes and its terminator, so the
    // field must hold at least 19.
    const std::size_t rest = std::strlen(path.data() + start + length);
    if (start + best.size() + rest >= path.size()) return length;
    // The tail moves first, terminator included: a longer entry copied in before that would
    // overwrite its beginning. The two ranges may overlap, hence memmove.
    std::memmove(path.data() + start + best.size(), path.data() + start + length, rest + 1);
    std::memcpy(path.data() + start, best.data(), best.size());
    return best.size();
}

}  // namespace

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Each call of next_folded_unit moves its own index on, by as many bytes as that character takes.
// The names are equal when both run out together, so comparing their sizes beforehand would be
// wrong.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (next_folded_unit(a, i) != next_folded_unit(b, j)) return false;
    }
    return i == a.size() && j == b.size();
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (j < prefix.size()) {
        // The text running out first is a mismatch; an empty prefix matches any text.
        if (i == text.size() || next_folded_unit(text, i) != next_folded_unit(prefix, j)) return false;
    }
    return true;
}

bool before_ignoring_case(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const std::uint32_t x = next_folded_unit(a, i);
        const std::uint32_t y = next_folded_unit(b, j);
        if (x != y) return x < y;
    }
    if (i < a.size() || j < b.size()) return j < b.size();  // a folded is a start of b, or b of a
    // Reached when the names fold alike: "A.nes" goes before "a.nes", as 'A' is 65 and 'a' 97.
    // Without it, sorting could leave such names in either order.
    return a < b;
}

std::string current_folder() {
    std::array<char, 4096> path{};
    if (getcwd(path.data(), path.size()) == nullptr) return ".";
    return path.data();
}

std::string real_path_of(const std::string& path, int& error) {
    // Given a null buffer, realpath allocates the result with malloc, so it is released with free.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    error = resolved ? 0 : errno;
    return resolved ? std::string(resolved.get()) : std::string();
}

bool has_image_extension(std::string_view name) {
    constexpr std::string_view image_extension = ".nes";
    // The size test must come first: for a shorter name the subtraction would wrap round and
    // substr would throw.
    return name.size() >= image_extension.size() &&
           equal_ignoring_case(name.substr(name.size() - image_extension.size()), image_extension);
}

bool copy_name(std::span<char> field, const char* text) {
    const std::size_t length = std::strlen(text);
    // A length equal to the field's size is refused too, as the terminator needs a byte: a field
    // of 80 takes 79.
    if (length >= field.size()) return false;
    std::memcpy(field.data(), text, length + 1);
    return true;
}

void to_upper_ascii(std::span<char> field) {
    for (char& c : field) {
        if (c == '\0') break;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

// A name too long for the field leaves resolved empty, which is how a caller can tell. A name that
// exists as spelled is kept without reading any folder.
void resolve_name_case(const char* name, std::span<char> resolved) {
    std::fill(resolved.begin(), resolved.end(), '\0');
    if (!copy_name(resolved, name)) return;
    if (exists(resolved.data())) return;

    std::size_t start = 0;
    // The length is taken afresh each time round, since a replaced component can make the path
    // longer or shorter.
    while (start < std::strlen(resolved.data())) {
        std::size_t end = start;
        while (resolved[end] != '\0' && resolved[end] != '/') ++end;
        // Nothing lies between a leading '/' and the start, or between two slashes in a row, so
        // such an empty component is passed over.
        if (end > start) {
            const char saved = resolved[end];
            // Ends the path after this component for the test, then puts the byte back. For
            // "Roms/game.nes" beside a folder "roms", "Roms" is not there and becomes "roms"; the
            // next test is then of "roms/game.nes".
            resolved[end] = '\0';
            const bool there = exists(resolved.data());
            resolved[end] = saved;
            // end follows the new length, so that the next start falls just after the '/'.
            if (!there) end = start + match_component(resolved, start, end - start);
        }
        start = end + 1;
    }
}

// Follows links, unlike exists, so a link and its target are the same file; a name that cannot be
// looked up is the same as none.
bool same_file(const char* a, const char* b) {
    struct stat first;
    struct stat second;
    if (stat(a, &first) != 0 || stat(b, &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool name_is_taken(const char* path) { return exists(path); }

// The folder part is used as spelled. A path ending in '/' has an empty last component and is left
// alone.
void resolve_entry_case(std::span<char> path) {
    if (exists(path.data())) return;
    const std::size_t start = entry_start(path.data());
    const std::size_t length = std::strlen(path.data() + start);
    if (length > 0) match_component(path, start, length);
}

std::size_t entry_start(const char* path) {
    const char* last_slash = std::strrchr(path, '/');
    return last_slash != nullptr ? static_cast<std::size_t>(last_slash - path) + 1 : 0;
}

bool replace_extension(std::span<char> name, const char* ext) {
    const std::size_t length = std::strlen(name.data());
    // The file's own name only: a dot in a folder's name is no extension.
    const char* last_dot = std::strrchr(name.data() + entry_start(name.data()), '.');
    // Where the new extension goes: 4 for "game.nes", but 12, the whole length, for
    // "roms.v1/game", whose dot belongs to the folder.
    const std::size_t stem = last_dot != nullptr ? static_cast<std::size_t>(last_dot - name.data()) : length;
    const std::size_t ext_length = std::strlen(ext);
    if (stem + ext_length >= name.size()) return false;
    std::memcpy(name.data() + stem, ext, ext_length + 1);
    return true;
}

// The path is resolved from the typed spelling, not the upper-cased one, so that an exact match on
// disk wins. A name too long for the fields leaves both empty.
file_name image_name_for(const char* typed) {
    file_name image;
    copy_name(image.shown, typed);
    to_upper_ascii(image.shown);
    resolve_name_case(typed, image.path);
    return image;
}

std::vector<std::string> names_starting_with(const std::string& text) {
    const std::size_t slash = text.rfind('/');
    const std::string typed_folder = slash == std::string::npos ? "" : text.substr(0, slash + 1);
    const std::string start = slash == std::string::npos ? text : text.substr(slash + 1);

    path_field folder{};
    if (!typed_folder.empty()) resolve_name_case(typed_folder.c_str(), folder);
    // The typed folder did not fit the field. Going on with an empty prefix would list the current
    // folder instead.
    if (!typed_folder.empty() && folder[0] == '\0') return {};
    const std::string prefix = folder.data();

    std::vector<std::string> names;
    const directory dir(prefix.empty() ? "." : prefix.c_str());
    if (dir.get() == nullptr) return names;
    while (const dirent* entry = readdir(dir.get())) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (name[0] == '.' && (start.empty() || start[0] != '.')) continue;
        if (!starts_with_ignoring_case(name, start)) continue;
        std::string full = prefix + name;
        struct stat info;
        // stat follows links, so a link to a folder gets the '/' as well.
        if (stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) full += '/';
        names.push_back(std::move(full));
    }
    std::sort(names.begin(), names.end(), before_ignoring_case);
    return names;
}

// length can only shrink from name to name and counts bytes of the first. The index i moves on
// after a match alone, so the cut falls between characters: "Mario.nes" and "MARIO2.nes" give
// "Mario".
std::string common_prefix_ignoring_case(const std::vector<std::string>& names) {
    const std::string_view first = names.front();
    std::size_t length = first.size();
    for (const std::string& name : names) {
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < length && j < name.size()) {
            std::size_t next = i;
            if (next_folded_unit(first, next) != next_folded_unit(name, j)) break;
            i = next;
        }
        length = std::min(length, i);
    }
    return std::string(first.substr(0, length));
}

}  // namespace tolvane
