#pragma once

// Fixtures built from bytes written in the tests: images whose every bank carries its own
// pattern, so a misplaced, repeated or missing bank shows in a byte comparison.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::testing {

using bytes = std::vector<std::uint8_t>;

// A constructor rather than an aggregate: GCC 12 at -O2 and above takes the tag of a shape given
// as a nested brace list in a table of cases for uninitialized (-Wmaybe-uninitialized).
struct image_shape {
    image_shape(unsigned prg_banks = 2, unsigned chr_banks = 1, std::uint8_t byte_6 = 0, std::uint8_t byte_7 = 0,
                std::string tag_bytes = "")
        : prg(prg_banks), chr(chr_banks), flags(byte_6), mapper_high(byte_7), tag(std::move(tag_bytes)) {}
    unsigned prg;
    unsigned chr;
    std::uint8_t flags;        // byte 6
    std::uint8_t mapper_high;  // byte 7
    std::string tag;           // bytes 8 to 15, zero-padded
};

bytes header_bytes(const image_shape& shape);
bytes prg_bank(unsigned bank);
bytes chr_bank(unsigned bank);
// All of an image's PRG banks, or all of its CHR banks, in order: a .PRG or .CHR file.
bytes prg_banks(const image_shape& shape);
bytes chr_banks(const image_shape& shape);
// Header, then PRG banks 0.., then CHR banks 0..
bytes make_image(const image_shape& shape);

void append(bytes& to, const bytes& more);
// Bytes from text such as "02 00 0D".
bytes hex(const std::string& text);
bytes repeat(std::uint8_t value, std::size_t count);

// A fresh directory, removed with everything in it at the end of the test.
class temp_dir {
public:
    temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    ~temp_dir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file made read-only for the program under test: its write permissions removed and, when
// the tests run as root (whom permissions do not stop), marked immutable. Undone at the end.
class read_only_file {
public:
    explicit read_only_file(std::string path);
    read_only_file(const read_only_file&) = delete;
    read_only_file& operator=(const read_only_file&) = delete;
    ~read_only_file();
    // False when this file system cannot make it so (opening it for writing still works).
    bool in_force() const;

private:
    std::string path_;
    bool immutable_ = false;
};

void write_file(const std::string& path, const bytes& data);
bytes read_file(const std::string& path);
bool file_exists(const std::string& path);
// The names in a folder (not below it), "." and ".." left out.
std::set<std::string> folder_entries(const std::string& folder);

}  // namespace tolvane::testing
