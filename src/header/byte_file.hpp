#pragma once

// A binary stdio stream that is closed on every path. close() reports whether the data reached
// the file; the destructor only cleans up after paths that already failed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tolvane {

class byte_file {
public:
    byte_file() = default;
    byte_file(const byte_file&) = delete;
    byte_file& operator=(const byte_file&) = delete;
    ~byte_file();

    // mode is one of "rb", "rb+", "w+b".
    bool open(const char* path, const char* mode);
    bool is_open() const { return stream_ != nullptr; }

    // Reads up to size bytes at offset; returns how many were read.
    std::size_t read_at(std::uint32_t offset, std::uint8_t* data, std::size_t size);
    bool write(const std::uint8_t* data, std::size_t size);
    bool write_at(std::uint32_t offset, const std::uint8_t* data, std::size_t size);
    // True after a read that failed, as opposed to one that met the end of the file.
    bool read_failed() const;
    bool close();

    int descriptor() const;

private:
    std::FILE* stream_ = nullptr;
    long position_ = -1;  // where a read would start, -1 when unknown
    // The stream's own buffer: large enough that a bank copy costs few system calls.
    std::array<char, 65536> buffer_;
};

}  // namespace tolvane
