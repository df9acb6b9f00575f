// Arbitrary 16-byte headers through the header screen and the source summary, rendered for a
// terminal: no crash, and no byte of the header reaches the terminal as a control code.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "convert/source_check.hpp"
#include "editor/screens.hpp"
#include "header/header_file.hpp"

namespace {

using namespace tolvane;

class string_sink final : public text_sink {
public:
    void append(const char* data, std::size_t size) override { text.append(data, size); }
    std::string text;
};

// Only the program's own clear sequence, tabs and newlines may stand between the glyphs.
void check_no_control_codes(std::string text) {
    constexpr std::string_view clear = "\x1b[H\x1b[2J";
    for (std::size_t at; (at = text.find(clear)) != std::string::npos;) text.erase(at, clear.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\t') || u == 0x7F) std::abort();
    }
}

std::string image_path() {
    static const std::string path = [] {
        char pattern[] = "/tmp/tolvane-screen-fuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (dir == nullptr) std::abort();
        return std::string(dir) + "/GAME.NES";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header_size + 1) return 0;
    const render_mode mode = (data[header_size] & 1) != 0 ? render_mode::utf8 : render_mode::ascii;
    static string_sink out;  // the console keeps it
    capture_console_output(out, mode);
    out.text.clear();

    std::memcpy(working_header.bytes.data(), data, header_size);
    show_header_screen("GAME.NES");
    show_command_menu();

    {
        std::ofstream file(image_path(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), header_size);
    }
    image_name image;
    copy_name(image.shown, "GAME.NES");
    copy_name(image.path, image_path().c_str());
    check_source_image(image);
    flush_output();

    check_no_control_codes(out.text);
    return 0;
}
