#pragma once

// Header databases built in the tests: records in the shape of the NES 2.0 XML database, whose
// checksums Python computes over ROM bytes the test wrote.

#include <string>

#include "support/fixtures.hpp"

namespace tolvane::testing {

// The ROM of an image: bytes [offset, offset + prg + chr) of the file at path, PRG then CHR.
struct rom_place {
    std::string path;
    std::size_t offset = 16;
    std::size_t prg = 0;
    std::size_t chr = 0;
};

// One <game>: its name in a comment, prgrom, chrrom (when there is CHR), rom, then more (other
// parts such as "<prgnvram size=\"8192\"/>"), the pcb with the attributes given, and the console.
std::string game_record(const rom_place& rom, const std::string& name, const std::string& pcb,
                        const std::string& more = "", const std::string& console = "type=\"0\" region=\"0\"");

// The whole file around the games.
std::string database_xml(const std::string& games);

}  // namespace tolvane::testing
