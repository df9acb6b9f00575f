#include "support/collection.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolvane::testing {

namespace {

constexpr const char* checksum_script =
    "import hashlib, sys, zlib\n"
    "data = open(sys.argv[1], 'rb').read()\n"
    "rom = data[int(sys.argv[2]):int(sys.argv[2]) + int(sys.argv[3])]\n"
    "print('%08x %s %08x' % (zlib.crc32(rom), hashlib.sha1(rom).hexdigest(), zlib.crc32(data)))\n";

}  // namespace

expected_checksums python_checksums(const std::string& path, std::size_t offset, std::size_t length) {
    const std::string out =
        command_output({"python3", "-c", checksum_script, path, std::to_string(offset), std::to_string(length)});
    std::istringstream fields(out);
    expected_checksums sums;
    fields >> sums.rom_crc32 >> sums.rom_sha1 >> sums.file_crc32;
    return sums;
}

std::map<std::string, bytes> Collection::contents() const {
    namespace fs = std::filesystem;
    std::map<std::string, bytes> all;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir.path())) {
        if (e.is_regular_file() && !e.is_symlink()) {
            all[fs::relative(e.path(), dir.path()).string()] = read_file(e.path().string());
        }
    }
    return all;
}

std::string hex_of_16(const bytes& data, const std::string& between) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i > 0) text += between;
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> file_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string identity_text(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return std::to_string(info.st_dev) + " " + std::to_string(info.st_ino);
}

}  // namespace tolvane::testing
