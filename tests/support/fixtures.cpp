#include "support/fixtures.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tolvane::testing {

bytes hex(const std::string& text) {
    bytes out;
    for (std::size_t i = 0; i + 2 <= text.size(); i += 3) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

bytes header_bytes(const image_shape& shape) {
    bytes h = {'N', 'E', 'S', 0x1A, static_cast<std::uint8_t>(shape.prg),
               static_cast<std::uint8_t>(shape.chr), shape.flags, shape.mapper_high};
    for (std::size_t i = 0; i < 8; ++i) {
        h.push_back(i < shape.tag.size() ? static_cast<std::uint8_t>(shape.tag[i]) : 0);
    }
    return h;
}

bytes prg_bank(unsigned bank) {
    bytes b(16384);
    for (std::size_t k = 0; k < b.size(); ++k) b[k] = static_cast<std::uint8_t>(k * 7 + bank * 101 + 3);
    return b;
}

bytes chr_bank(unsigned bank) {
    bytes b(8192);
    for (std::size_t k = 0; k < b.size(); ++k) b[k] = static_cast<std::uint8_t>(k * 11 + bank * 59 + 0x80);
    return b;
}

bytes prg_banks(const image_shape& shape) {
    bytes out;
    for (unsigned i = 0; i < shape.prg; ++i) append(out, prg_bank(i));
    return out;
}

bytes chr_banks(const image_shape& shape) {
    bytes out;
    for (unsigned j = 0; j < shape.chr; ++j) append(out, chr_bank(j));
    return out;
}

bytes make_image(const image_shape& shape) {
    bytes image = header_bytes(shape);
    append(image, prg_banks(shape));
    append(image, chr_banks(shape));
    return image;
}

void append(bytes& to, const bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

bytes repeat(std::uint8_t value, std::size_t count) { return bytes(count, value); }

temp_dir::temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    // Entries a test made unreadable must still go.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// Sets or clears the immutable attribute; false when the file system or the caller cannot.
bool set_immutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

}  // namespace

read_only_file::read_only_file(std::string path) : path_(std::move(path)) {
    chmod(path_.c_str(), 0444);
    if (geteuid() == 0) immutable_ = set_immutable(path_, true);
}

read_only_file::~read_only_file() {
    if (immutable_) set_immutable(path_, false);
}

bool read_only_file::in_force() const {
    const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return true;
    close(fd);
    return false;
}

void write_file(const std::string& path, const bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::set<std::string> folder_entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace tolvane::testing
