#include "files/xml_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_descriptor.hpp"

namespace tolvane {

namespace {

// The parser takes at most INT_MAX bytes a call; a file larger than this goes in pieces this big,
// so that a token cut by a piece is scanned again at most once for each whole GiB before it.
constexpr std::size_t largest_piece = std::size_t{1} << 30;
constexpr std::size_t read_size = 1 << 20;

// The file's bytes, all at once: the file mapped, or, where it cannot be (a pipe's
// /proc/self/fd name, a file system without mappings), read whole into memory.
class whole_file_bytes {
public:
    whole_file_bytes() = default;
    whole_file_bytes(const whole_file_bytes&) = delete;
    whole_file_bytes& operator=(const whole_file_bytes&) = delete;
    whole_file_bytes(whole_file_bytes&& other) noexcept
        : error(other.error), mapped_(std::exchange(other.mapped_, nullptr)), size_(other.size_),
          read_(std::move(other.read_)) {}
    whole_file_bytes& operator=(whole_file_bytes&&) = delete;
    ~whole_file_bytes() {
        if (mapped_ != nullptr) munmap(mapped_, size_);
    }
    std::string_view view() const {
        if (mapped_ != nullptr) return {static_cast<const char*>(mapped_), size_};
        return {read_.data(), read_.size()};
    }
    bool map(int fd, std::size_t size) {
        void* at = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (at == MAP_FAILED) return false;
        mapped_ = at;
        size_ = size;
        madvise(at, size, MADV_SEQUENTIAL);
        return true;
    }
    std::vector<char>& read_into() { return read_; }

    int error = 0;  // the system's error when the file could not be read

private:
    void* mapped_ = nullptr;
    std::size_t size_ = 0;
    std::vector<char> read_;
};

whole_file_bytes file_bytes(int fd, std::uint64_t size) {
    whole_file_bytes bytes;
    if (size > 0 && size <= SIZE_MAX && bytes.map(fd, static_cast<std::size_t>(size))) return bytes;
    std::vector<char>& read = bytes.read_into();
    for (;;) {
        const std::size_t had = read.size();
        read.resize(had + read_size);
        const ssize_t got = ::read(fd, read.data() + had, read_size);
        if (got < 0 && errno == EINTR) {
            read.resize(had);
            continue;
        }
        if (got < 0) {
            bytes.error = errno;
            read.clear();
            return bytes;
        }
        read.resize(had + static_cast<std::size_t>(got));
        if (got == 0) return bytes;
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

xml_read read_xml_file(const std::string& path, const xml_setup& setup) {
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
    const parser_handle parser(api);
    if (parser.get() == nullptr) {
        out.outcome = xml_outcome::cannot_read;
        out.error = ENOMEM;
        return out;
    }
    setup(*api, parser.get());

    const whole_file_bytes bytes = file_bytes(opened.file.get(), static_cast<std::uint64_t>(opened.info.st_size));
    if (bytes.error != 0) {
        out.outcome = xml_outcome::cannot_read;
        out.error = bytes.error;
        return out;
    }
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
