/*
 * Moves the header between an image file and the shared working_header: loading fills it, saving
 * writes it back. Each call opens its own byte_file, whose destructor closes it on the early
 * returns. A load replaces working_header before checking the magic, so a refused file's bytes
 * stay there.
 */
#include "header/header_file.hpp"

#include "console/console.hpp"
#include "header/byte_file.hpp"

namespace tolvane {

image_header working_header;

namespace {
constexpr const char* cannot_open_text = "\nCan't open image file";
constexpr const char* cannot_write_text = "\nCan't write image file";
constexpr const char* not_an_image_text = "\nFile is not a NES image- cannot continue.";
}  // namespace

int load_image_header(const image_name& image) {
    byte_file file;
    if (!file.open(image.path.data(), "rb")) {
        report_error(cannot_open_text);
        wait_for_enter();
        return 1;
    }
    // Without this reset, a 10-byte file would keep bytes 10 to 15 of the image loaded before.
    working_header = image_header{};
    const std::size_t got = file.read_at(0, working_header.bytes.data(), header_size);
    // A directory opens, but reading it fails: that is an error, not a short file.
    if (got < header_size && file.read_failed()) {
        report_error(cannot_open_text);
        wait_for_enter();
        return 1;
    }
    if (!has_magic(working_header)) {
        print_line(not_an_image_text);
        file.close();
        wait_for_enter();
        return 1;
    }
    file.close();
    return 0;
}

int save_image_header(const image_name& image) {
    byte_file file;
    if (!file.open(image.path.data(), "rb+")) {
        report_error(cannot_open_text);
        return 1;
    }
    if (!file.write_at(0, working_header.bytes.data(), header_size)) {
        report_error(cannot_write_text);
        return 1;
    }
    // The write may still sit in the stream's buffer, so a full disk can first show here.
    if (!file.close()) {
        report_error(cannot_write_text);
        return 1;
    }
    return 0;
}

}  // namespace tolvane
