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
std::string part(const char* element, const std::string& path, std::size_t offset, std::size_t length,
                 const std::string& more = "") {
    const expected_checksums sums = python_checksums(path, offset, length);
    return "    <" + std::string(element) + " size=\"" + std::to_string(length) + "\" crc32=\"" + upper(sums.rom_crc32) +
           "\" sha1=\"" + upper(sums.rom_sha1) + "\"" + more + "/>\n";
}

}  // namespace

std::string game_record(const rom_place& rom, const std::string& name, const std::string& pcb, const std::string& more,
                        const std::string& console) {
    std::string g = "  <game>\n    <!-- " + name + " -->\n";
    g += part("prgrom", rom.path, rom.offset, rom.prg);
    if (rom.chr != 0) g += part("chrrom", rom.path, rom.offset + rom.prg, rom.chr);
    if (rom.misc != 0) g += part("miscrom", rom.path, rom.offset + rom.prg + rom.chr, rom.misc, " number=\"1\"");
    g += part("rom", rom.path, rom.offset, rom.prg + rom.chr + rom.misc);
    g += more;
    g += "    <pcb " + pcb + "/>\n";
    g += "    <console " + console + "/>\n";
    g += "  </game>\n";
    return g;
}

std::string database_xml(const std::string& games) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nes20db date=\"2024-01-01\">\n" + games + "</nes20db>\n";
}

void database_collection::SetUp() {
    body_a = rom_bytes({2, 1, 0, 0, ""});
    file("a.bin", body_a);
    body_b = rom_bytes({1, 1, 0, 0, ""});
    file("b.bin", body_b);
    body_c = rom_bytes({4, 0, 0, 0, ""});
    file("c.bin", body_c);
    std::string games = game_record({dir.file("a.bin"), 0, 2 * 16384, 8192}, "Licensed\\A (USA).nes",
                                    R"(mapper="4" submapper="0" mirroring="V" battery="1")",
                                    "    <prgnvram size=\"8192\"/>\n");
    games += game_record({dir.file("b.bin"), 0, 16384, 8192}, "Licensed\\B (Europe).nes",
                         R"(mapper="1" submapper="1" mirroring="H" battery="0")", "    <prgram size=\"32768\"/>\n");
    games += game_record({dir.file("c.bin"), 0, 4 * 16384, 0}, "Unlicensed\\C.nes", R"(mapper="2" mirroring="V")");
    games += game_record({dir.file("c.bin"), 0, 4 * 16384, 0}, "Unlicensed\\C (alt).nes", R"(mapper="71" mirroring="H")");
    database = database_xml(games);
    write_text("db.xml", database);
}

bytes database_collection::rom_bytes(const image_shape& shape) {
    const bytes image = make_image(shape);
    return bytes(image.begin() + 16, image.end());
}

database_collection::misc_rom_game database_collection::write_misc_rom_database(const std::string& pcb) {
    misc_rom_game game{rom_bytes({1, 2, 0, 0, ""}), {}};
    game.whole = game.rom;
    append(game.whole, repeat(0x4D, 8192));
    file("m.bin", game.whole);
    write_text("db.xml", database_xml(game_record({dir.file("m.bin"), 0, 16384, 16384, 8192}, "Licensed\\M.nes", pcb)));
    return game;
}

bytes header_then(const std::string& header, const bytes& body) {
    bytes data = hex(header);
    append(data, body);
    return data;
}

bytes database_collection::with_header(const std::string& name, const std::string& header, const bytes& body) {
    return file(name, header_then(header, body));
}

}  // namespace tolvane::testing
