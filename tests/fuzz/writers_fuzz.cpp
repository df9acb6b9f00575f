// Arbitrary image files through the source check and both writers, in a folder of their own:
// no crash, the source never changes, every output has the size its format defines, no file
// but the named outputs appears, and a refused command leaves no output at all.
//
// Input: 16 header bytes, 3 bytes that choose the file's length around what the header claims,
// then bytes that fill the banks (repeated), so that large images stay cheap to describe.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "convert/fam_writer.hpp"
#include "convert/pasofami_writer.hpp"
#include "convert/source_check.hpp"

namespace {

using namespace tolvane;

class null_sink final : public text_sink {
public:
    void append(const char*, std::size_t) override {}
};

// Enough for the largest FAM source (16 PRG banks); larger claims are cut short and refused.
constexpr std::size_t largest_file = 300000;

void check(bool condition) {
    if (!condition) std::abort();
}

void remove_outputs() {
    for (const char* name : {"GAME.FAM", "GAME.PRM", "GAME.PRG", "GAME.CHR"}) unlink(name);
}

std::string& folder() {
    static std::string path;
    return path;
}

void remove_folder() {
    remove_outputs();
    unlink("GAME.NES");
    rmdir(folder().c_str());
}

// A folder of our own as the current directory, and an endless supply of Enter for the pauses.
void set_up_once() {
    static bool done = false;
    if (done) return;
    done = true;
    char pattern[] = "/tmp/tolvane-writers-fuzz-XXXXXX";
    check(mkdtemp(pattern) != nullptr);
    check(chdir(pattern) == 0);
    folder() = pattern;
    std::atexit(remove_folder);
    // Made, opened and unlinked at once: the folder holds only what the writers make.
    const std::string answers = std::string(pattern) + ".enter";
    {
        std::ofstream out(answers, std::ios::binary);
        out << std::string(1 << 16, '\n');
    }
    const int fd = open(answers.c_str(), O_RDONLY);
    check(fd >= 0);
    unlink(answers.c_str());
    check(dup2(fd, STDIN_FILENO) == STDIN_FILENO);
    close(fd);
    static null_sink sink;
    capture_console_output(sink, render_mode::utf8);
}

std::vector<std::uint8_t> read_all(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

long size_of(const char* name) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    return in ? static_cast<long>(in.tellg()) : -1;
}

std::set<std::string> folder_entries() {
    std::set<std::string> names;
    DIR* dir = opendir(".");
    check(dir != nullptr);
    while (const dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
    }
    closedir(dir);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header_size + 3) return 0;
    set_up_once();
    lseek(STDIN_FILENO, 0, SEEK_SET);

    image_header h;
    std::memcpy(h.bytes.data(), data, header_size);
    const long claimed = static_cast<long>(logical_length(h));
    // The length: exact, a little short or long, or anywhere up to the cap.
    const int choice = data[header_size] % 4;
    const long offset = (data[header_size + 1] << 8) | data[header_size + 2];
    long length = claimed;
    if (choice == 1) length = claimed - 1 - offset;
    if (choice == 2) length = claimed + offset;
    if (choice == 3) length = offset;
    if (length < 0) length = 0;
    if (length > static_cast<long>(largest_file)) length = static_cast<long>(largest_file);

    std::vector<std::uint8_t> file(static_cast<std::size_t>(length));
    const std::uint8_t* fill = data + header_size + 3;
    const std::size_t fill_size = size - header_size - 3;
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i] = i < header_size ? h.bytes[i] : (fill_size > 0 ? fill[i % fill_size] : static_cast<std::uint8_t>(i));
    }
    {
        std::ofstream out("GAME.NES", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    remove_outputs();

    image_name image;
    copy_name(image.shown, "GAME.NES");
    copy_name(image.path, "GAME.NES");
    image_header stored;  // what the file's first 16 bytes read as, missing bytes as 0
    if (!file.empty()) std::memcpy(stored.bytes.data(), file.data(), std::min(file.size(), header_size));
    const bool complete = length >= static_cast<long>(logical_length(stored));
    const bool trained = has_flag(stored, flag_trainer);

    write_fam_image(image);
    const fam_layout layout = classify_source(stored);
    if (layout != no_fam_layout && complete) {
        check(size_of("GAME.FAM") == static_cast<long>(fam_layout_size(layout, prg_bank_count(stored),
                                                                        chr_bank_count(stored))));
    } else {
        check(size_of("GAME.FAM") == -1);
    }

    write_pasofami_set(image);
    if (!trained && complete) {
        check(size_of("GAME.PRM") == static_cast<long>(prm_size));
        check(size_of("GAME.PRG") == static_cast<long>(prg_size(stored)));
        check(size_of("GAME.CHR") == (chr_bank_count(stored) != 0 ? static_cast<long>(chr_size(stored)) : -1));
    } else {
        check(size_of("GAME.PRM") == -1 && size_of("GAME.PRG") == -1 && size_of("GAME.CHR") == -1);
    }

    check(read_all("GAME.NES") == file);
    for (const std::string& name : folder_entries()) {
        check(name == "GAME.NES" || name == "GAME.FAM" || name == "GAME.PRM" || name == "GAME.PRG" ||
              name == "GAME.CHR");
    }
    remove_outputs();
    return 0;
}
