#include "console/listing.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "header/file_names.hpp"

namespace tolvane {

namespace {

constexpr const char* image_extension = ".nes";
constexpr const char* none_found_text = "File not found";
constexpr const char* not_regular_text = "not a regular file";
// Wider names are cut, with a '~' at the end, so that every file keeps to one line.
constexpr std::size_t widest_name_column = 32;
constexpr std::size_t size_column = 11;
constexpr std::size_t date_column = 16;
constexpr std::size_t details_capacity = 96;

struct listed_file {
    std::string name;
    bool is_directory = false;
    bool is_regular = false;  // only these are opened: a FIFO would block the listing
    bool known = false;       // stat worked (a dangling link does not)
    std::uint64_t size = 0;
    std::time_t modified = 0;
};

bool has_image_extension(std::string_view name) {
    const std::size_t ext = std::strlen(image_extension);
    return name.size() >= ext && equal_ignoring_case(name.substr(name.size() - ext), image_extension);
}

bool listed_before(const listed_file& a, const listed_file& b) { return before_ignoring_case(a.name, b.name); }

std::vector<listed_file> find_image_files() {
    std::vector<listed_file> files;
    const directory dir(".");
    if (dir.get() == nullptr) return files;
    while (const dirent* entry = readdir(dir.get())) {
        if (!has_image_extension(entry->d_name)) continue;
        listed_file file;
        file.name = entry->d_name;
        struct stat info;
        if (stat(entry->d_name, &info) == 0) {
            file.known = true;
            file.is_directory = S_ISDIR(info.st_mode);
            file.is_regular = S_ISREG(info.st_mode);
            file.size = static_cast<std::uint64_t>(info.st_size);
            file.modified = info.st_mtime;
        }
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(), listed_before);
    return files;
}

// Screen columns of a UTF-8 name: continuation bytes take none.
std::size_t columns(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string with_thousands(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string date_text(std::time_t when) {
    std::tm local{};
    std::array<char, 32> text{};
    if (localtime_r(&when, &local) == nullptr) return "";
    std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M", &local);
    return text.data();
}

std::string padded(std::string text, std::size_t width, bool right) {
    const std::size_t shown = columns(text);
    if (shown >= width) return text;
    const std::string fill(width - shown, ' ');
    return right ? fill + text : text + fill;
}

// The name cut to width columns, counted as columns() does; the cut comes before the
// extension, which stays in view.
std::string fitted(const std::string& name, std::size_t width) {
    if (columns(name) <= width) return padded(name, width, false);
    const std::size_t ext = std::strlen(image_extension);
    const std::string tail = name.substr(name.size() - ext);
    std::string cut;
    std::size_t shown = 0;
    for (const char c : name) {
        const bool starts_character = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts_character && shown == width - 1 - ext) break;
        if (starts_character) ++shown;
        cut += c;
    }
    return cut + "~" + tail;
}

std::string current_directory() {
    std::array<char, 4096> path{};
    if (getcwd(path.data(), path.size()) == nullptr) return ".";
    return path.data();
}

}  // namespace

void list_image_files(const char* details_heading, describe_file describe) {
    begin_listing();
    print("\n Directory of %s\n\n", current_directory().c_str());
    end_listing_line();
    end_listing_line();
    end_listing_line();
    const std::vector<listed_file> files = find_image_files();
    if (files.empty()) {
        print_line(none_found_text);
        return;
    }
    std::size_t name_width = 4;
    for (const listed_file& f : files) name_width = std::max(name_width, columns(f.name));
    name_width = std::min(name_width, widest_name_column);

    const std::string heading = padded("Name", name_width, false) + "  " + padded("Size", size_column, true) +
                                "  " + padded("Date", date_column, false) + "  " + details_heading;
    print("%s\n", heading.c_str());
    end_listing_line();

    std::uint64_t total = 0;
    std::size_t count = 0;
    std::array<char, details_capacity> details{};
    for (const listed_file& f : files) {
        std::string size = "?";
        details[0] = '\0';
        if (f.is_directory) {
            size = "<DIR>";
        } else if (f.known) {
            size = with_thousands(f.size);
        }
        if (f.is_regular || !f.known) {
            describe(f.name.c_str(), f.size, details.data(), details.size());
        } else if (!f.is_directory) {
            std::snprintf(details.data(), details.size(), "%s", not_regular_text);
        }
        const std::string line = fitted(f.name, name_width) + "  " + padded(size, size_column, true) + "  " +
                                 padded(f.known ? date_text(f.modified) : "", date_column, false) + "  " +
                                 details.data();
        print("%s\n", line.c_str());
        end_listing_line();
        if (!f.is_directory) {
            total += f.size;
            ++count;
        }
    }
    const std::string summary = padded(std::to_string(count), 16, true) + " File(s) " +
                                padded(with_thousands(total), 14, true) + " bytes";
    print("%s\n", summary.c_str());
    end_listing_line();
}

}  // namespace tolvane
