#pragma once

// Shared by the subcommand tests: a folder of fixture files, a record of every byte in it to
// show that a command left it alone, and checksums computed by another program.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "support/program.hpp"

namespace tolvane::testing {

// CRC32 and SHA-1 as lower-case hexadecimal.
struct expected_checksums {
    std::string rom_crc32;
    std::string rom_sha1;
    std::string file_crc32;
};

// Python's zlib and hashlib over the file's bytes [offset, offset + length) and over all of it.
expected_checksums python_checksums(const std::string& path, std::size_t offset, std::size_t length);

class Collection : public ::testing::Test {
protected:
    bytes image(const std::string& name, const image_shape& shape) {
        bytes data = make_image(shape);
        write_file(dir.file(name), data);
        return data;
    }
    bytes file(const std::string& name, const bytes& data) {
        write_file(dir.file(name), data);
        return data;
    }
    run_result run(const std::vector<std::string>& args) const { return run_args(args, dir.path()); }
    bytes read(const std::string& name) const { return read_file(dir.file(name)); }
    bool exists(const std::string& name) const { return file_exists(dir.file(name)); }

    // Every regular file below the folder, by its path in it, with its bytes.
    std::map<std::string, bytes> contents() const;

    temp_dir dir;
};

// The lines of a text, without their newlines.
std::vector<std::string> lines_of(const std::string& text);

// The first 16 bytes in upper-case hexadecimal, between them between: as a line of the program
// shows them (" "), or as the journal ("").
std::string hex_of_16(const bytes& data, const std::string& between);
inline std::string spaced_hex(const bytes& data) { return hex_of_16(data, " "); }

// The lines of the file at path (a journal), without their newlines.
std::vector<std::string> file_lines(const std::string& path);

// The device and inode of the file at path (not followed, when a link), as a journal gives them.
std::string identity_text(const std::string& path);

}  // namespace tolvane::testing
