#pragma once

// Header databases built in the tests: records in the shape of the NES 2.0 XML database, whose
// checksums Python computes over ROM bytes the test wrote.

#include <string>

#include "support/collection.hpp"
#include "support/fixtures.hpp"

namespace tolvane::testing {

// The ROM of an image: bytes [offset, offset + prg + chr + misc) of the file at path, PRG, CHR,
// then one miscellaneous ROM.
struct rom_place {
    std::string path;
    std::size_t offset = 16;
    std::size_t prg = 0;
    std::size_t chr = 0;
    std::size_t misc = 0;
};

// One <game>: its name in a comment, prgrom, chrrom (when there is CHR), miscrom (when there is
// one), rom, then more (other
// parts such as "<prgnvram size=\"8192\"/>"), the pcb with the attributes given, and the console.
std::string game_record(const rom_place& rom, const std::string& name, const std::string& pcb,
                        const std::string& more = "", const std::string& console = "type=\"0\" region=\"0\"");

// The whole file around the games.
std::string database_xml(const std::string& games);

// A folder with three ROMs and db.xml, a database that knows them: A (2 PRG banks and 1 CHR, an
// MMC3 game with 8 KB of battery-backed PRG-RAM), B (1 and 1, MMC1 submapper 1 with 32 KB of
// PRG-RAM, more than iNES says) and C (4 PRG banks, in two records with different headers).
class database_collection : public Collection {
protected:
    void SetUp() override;

    // The ROM bytes of an image of this shape: all but its header.
    static bytes rom_bytes(const image_shape& shape);
    void write_text(const std::string& name, const std::string& text) { file(name, bytes(text.begin(), text.end())); }
    // An image: the header given in hex, then body.
    bytes with_header(const std::string& name, const std::string& header, const bytes& body);

    // A game with a misc ROM: its PRG and CHR (1 bank of PRG, 2 of CHR), and with its 8 KB misc ROM.
    struct misc_rom_game {
        bytes rom;
        bytes whole;
    };
    // Writes m.bin and, in place of db.xml, a database of its one record, Licensed\M.nes, with
    // the pcb given.
    misc_rom_game write_misc_rom_database(const std::string& pcb);

    bytes body_a, body_b, body_c;
    std::string database;  // the text of db.xml
};

// Header bytes, then body.
bytes header_then(const std::string& header, const bytes& body);

}  // namespace tolvane::testing
