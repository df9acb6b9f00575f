#include "support/database.hpp"

#include <algorithm>
#include <cctype>

#include "support/collection.hpp"

namespace tolvane::testing {

namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// A part of the ROM as the database gives it; the hex in upper case, as the database has it.
std::string part(const char* element, const std::string& path, std::size_t offset, std::size_t length) {
    const expected_checksums sums = python_checksums(path, offset, length);
    return "    <" + std::string(element) + " size=\"" + std::to_string(length) + "\" crc32=\"" + upper(sums.rom_crc32) +
           "\" sha1=\"" + upper(sums.rom_sha1) + "\"/>\n";
}

}  // namespace

std::string game_record(const rom_place& rom, const std::string& name, const std::string& pcb, const std::string& more,
                        const std::string& console) {
    std::string g = "  <game>\n    <!-- " + name + " -->\n";
    g += part("prgrom", rom.path, rom.offset, rom.prg);
    if (rom.chr != 0) g += part("chrrom", rom.path, rom.offset + rom.prg, rom.chr);
    g += part("rom", rom.path, rom.offset, rom.prg + rom.chr);
    g += more;
    g += "    <pcb " + pcb + "/>\n";
    g += "    <console " + console + "/>\n";
    g += "  </game>\n";
    return g;
}

std::string database_xml(const std::string& games) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nes20db date=\"2024-01-01\">\n" + games + "</nes20db>\n";
}

}  // namespace tolvane::testing
