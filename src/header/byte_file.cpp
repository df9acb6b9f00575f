#include "header/byte_file.hpp"

#include <cerrno>

namespace tolvane {

byte_file::~byte_file() {
    if (stream_ != nullptr) {
        const int saved = errno;  // keep the error the failed path will report
        std::fclose(stream_);
        errno = saved;
    }
}

bool byte_file::open(const char* path, const char* mode) {
    stream_ = std::fopen(path, mode);
    if (stream_ == nullptr) return false;
    std::setvbuf(stream_, buffer_.data(), _IOFBF, buffer_.size());
    position_ = -1;
    return true;
}

std::size_t byte_file::read_at(std::uint32_t offset, std::uint8_t* data, std::size_t size) {
    // Banks are mostly read in order: a seek to where the stream already is would only cost
    // a system call and the read-ahead.
    if (position_ != static_cast<long>(offset)) {
        if (std::fseek(stream_, static_cast<long>(offset), SEEK_SET) != 0) return 0;
        position_ = static_cast<long>(offset);
    }
    const std::size_t got = std::fread(data, 1, size, stream_);
    position_ = got == size ? position_ + static_cast<long>(got) : -1;
    return got;
}

bool byte_file::write(const std::uint8_t* data, std::size_t size) {
    position_ = -1;
    return std::fwrite(data, 1, size, stream_) == size;
}

bool byte_file::write_at(std::uint32_t offset, const std::uint8_t* data, std::size_t size) {
    return std::fseek(stream_, static_cast<long>(offset), SEEK_SET) == 0 && write(data, size);
}

bool byte_file::close() {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    return std::fclose(stream) == 0;
}

bool byte_file::read_failed() const { return std::ferror(stream_) != 0; }

int byte_file::descriptor() const { return fileno(stream_); }

}  // namespace tolvane
