#include "files/xml_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "files/file_descriptor.hpp"
#include "files/huge_pages.hpp"

namespace tolvane {

namespace {

// The parser takes at most INT_MAX bytes a call; a file larger than this goes in pieces this big,
// so that a token cut by a piece is scanned again at most once for each whole GiB before it.
constexpr std::size_t largest_piece = std::size_t{1} << 30;
constexpr std::size_t read_size = 1 << 20;

// The file's bytes, all at once: read whole into memory, never mapped, as a mapped file that
// another program cuts short while it is read ends the reader with SIGBUS. The size the file had
// when opened is asked for in one read; whatever it has beyond that (it grew) comes after.
// The storage is never zero-filled: read() fills what is used, and zeroing the size of the file
// first cost a tenth of the database's load.
struct whole_file_bytes {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
    int error = 0;  // the system's error when the file could not be read
    std::string_view view() const { return {bytes.get(), size}; }
    void make_room(std::size_t more) {
        if (capacity - size >= more) return;
        const std::size_t grown = std::max(size + more, 2 * capacity);
        std::unique_ptr<char[]> larger(new char[grown]);
        advise_huge_pages(larger.get(), grown);
        if (size > 0) std::memcpy(larger.get(), bytes.get(), size);
        bytes = std::move(larger);
        capacity = grown;
    }
};

whole_file_bytes file_bytes(int fd, std::uint64_t size) {
    whole_file_bytes read;
    // The size the file had, and a byte more, so that the end is seen without more room; once
    // the room is full, a small read says whether there is more before the storage grows (and
    // is copied).
    read.make_room(size > 0 && size < SIZE_MAX ? static_cast<std::size_t>(size) + 1 : read_size);
    for (;;) {
        std::array<char, 4096> probe;
        const bool full = read.capacity == read.size;
        const ssize_t got = full ? ::read(fd, probe.data(), probe.size())
                                 : ::read(fd, read.bytes.get() + read.size, read.capacity - read.size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            read.error = errno;
            read.size = 0;
            return read;
        }
        if (got == 0) return read;
        if (full) {
            read.make_room(read_size);
            std::memcpy(read.bytes.get() + read.size, probe.data(), static_cast<std::size_t>(got));
        }
        read.size += static_cast<std::size_t>(got);
    }
}

// The parser, freed on every path.
class parser_handle {
public:
    explicit parser_handle(const expat_api* api) : api_(api), parser_(api->parser_create(nullptr)) {}
    parser_handle(const parser_handle&) = delete;
    parser_handle& operator=(const parser_handle&) = delete;
    ~parser_handle() {
        if (parser_ != nullptr) api_->parser_free(parser_);
    }
    XML_Parser get() const { return parser_; }

private:
    const expat_api* api_;
    XML_Parser parser_;
};

}  // namespace

xml_read read_xml_file(const std::string& path, const xml_setup& setup, const xml_before_parse& before_parse) {
    xml_read out;
    const expat_api* api = expat_library();
    if (api == nullptr) {
        out.outcome = xml_outcome::unavailable;
        return out;
    }
    opened_file opened = open_regular_file(path.c_str(), O_RDONLY);
    switch (opened.outcome) {
    case open_outcome::ok: break;
    case open_outcome::cannot_open:
        out.outcome = xml_outcome::cannot_open;
        out.error = opened.error;
        return out;
    case open_outcome::not_regular: out.outcome = xml_outcome::not_regular; return out;
    }
    const whole_file_bytes bytes = file_bytes(opened.file.get(), static_cast<std::uint64_t>(opened.info.st_size));
    if (bytes.error != 0) {
        out.outcome = xml_outcome::cannot_read;
        out.error = bytes.error;
        return out;
    }
    if (before_parse && !before_parse(bytes.view())) return out;
    const parser_handle parser(api);
    if (parser.get() == nullptr) {
        out.outcome = xml_outcome::cannot_read;
        out.error = ENOMEM;
        return out;
    }
    setup(*api, parser.get());
    // Given whole: expat 2.5 scans a token cut at the end of what it was given again from its
    // start at every later call, which made one long comment or attribute cost the square of
    // its length when the file came in 1 MiB pieces.
    const std::string_view all = bytes.view();
    std::size_t at = 0;
    do {
        const std::size_t piece = std::min(largest_piece, all.size() - at);
        const bool last = at + piece == all.size();
        if (api->parse(parser.get(), all.data() + at, static_cast<int>(piece), last ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            out.outcome = xml_outcome::malformed;
            out.line = api->line_number(parser.get());
            out.column = api->column_number(parser.get()) + 1;
            out.message = api->error_string(api->error_code(parser.get()));
            return out;
        }
        at += piece;
    } while (at < all.size());
    return out;
}

}  // namespace tolvane
