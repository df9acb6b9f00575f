#include "editor/screens.hpp"

#include <array>

#include "console/console.hpp"
#include "header/header_file.hpp"

namespace tolvane {

namespace {

constexpr cp437 left_triangle{17};
constexpr cp437 right_triangle{16};
constexpr cp437 middle_dot{250};

constexpr const char* title_line_1 = "\t       %c Tolvane version 0.7 -=- iNES editor %c FAM/Pasofami %c POSIX %c\n";
constexpr const char* title_line_2 = "\t       %c Free software under the MIT licence; no warranty of any kind. %c\n";

constexpr std::array<const char*, 6> command_menu = {
    "\t\t\t\t\t F7: Output Pasofami PRM/PRG/CHR",
    "    F1: Clear Utility Tag\t\t F8: Output Famicom FAM",
    "    F2: Increment Mapper Type\t\t F9: Discard and Quit",
    "    F3: Toggle V/H Mirroring\t\tF10: Discard and Open New",
    "    F4: Toggle 4-page VRAM on/off\tF11: Save and Quit",
    "    F5: Toggle Battery RAM on/off\tF12: Save and Open New",
};

const char* in_use_or_none(std::uint8_t flag) {
    return has_flag(working_header, flag) ? "In Use" : "(none)";
}

void show_utility_tag() {
    print("\tUtility tag:\t");
    if (tag_is_empty(working_header)) {
        print_line("(none)");
        return;
    }
    print("\"");
    for (std::size_t i = tag_offset; i < tag_offset + tag_size; ++i) put_char(working_header.bytes[i]);
    print_line("\"");
}

}  // namespace

void show_title() {
    clear_screen();
    print(title_line_1, left_triangle, middle_dot, middle_dot, right_triangle);
    print(title_line_2, left_triangle, right_triangle);
}

void show_header_screen(const char* path) {
    const image_header& h = working_header;
    const unsigned mapper = mapper_number(h);
    show_title();
    print_line("\n");
    print("\tFilename:\t%s\n", path);
    print("\tLogical Length:\t%ld bytes\n", logical_length(h));
    show_utility_tag();
    print("\tROM Size:\t%ld bytes (%d 16K banks)\n", prg_size(h), prg_bank_count(h));
    print("\tVROM Size:\t%ld bytes (%d 8K banks)\n", chr_size(h), chr_bank_count(h));
    print("\tMemory Mapper:\t%d - %s\n", mapper, mapper_description(mapper));
    print("\tMirroring:\t%s\n", has_flag(h, flag_vertical_mirroring) ? "Vertical" : "Horizontal");
    print("\t4-Page VRAM:\t%s\n", in_use_or_none(flag_four_page_vram));
    print("\tTrainer:\t%s\n", in_use_or_none(flag_trainer));
    print("\tBattery RAM:\t%s\n", in_use_or_none(flag_battery_ram));
}

void show_command_menu() {
    for (const char* line : command_menu) print_line(line);
}

}  // namespace tolvane
