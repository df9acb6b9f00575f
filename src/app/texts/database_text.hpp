#pragma once

// The header database in words: the fields of a header and their values as check, fix and the
// editor show them, and what reading the database found.

#include <span>
#include <string>
#include <vector>

#include "files/header_database.hpp"
#include "ines/header_encoding.hpp"
#include "ines/header_record.hpp"

namespace tolvane {

// "mapper", "PRG-RAM", ... for the lines; "mapper", "prg_ram", ... for JSON: the field's row of
// cartridge_fields.
const char* field_text(cartridge_field field);
const char* field_json_name(cartridge_field field);
// A field's value (as field_value gives it) in words: "4", "8K", "vertical", "on", "PAL".
std::string value_text(cartridge_field field, std::uint64_t value);

// "mapper 1 -> 4, battery off -> on".
std::string differences_text(std::span<const field_difference> differences);
// "leftovers in bytes 7 to 15 "DiskDude!" -> none": the bytes quoted, without the zeros that end
// them, each byte that is no printable ASCII as \xNN.
std::string leftovers_text(const header_leftovers& leftovers);
// Where they are and what they hold: "bytes 7 to 15 "DiskDude!"".
std::string leftovers_place(const header_leftovers& leftovers);
// The bytes alone, quoted, as leftovers_text shows them.
std::string quoted_bytes(std::span<const std::uint8_t> bytes);
// A comparison's differences and leftovers, as differences_text says them: check's and the
// editor's "differs: ...".
std::string comparison_text(const header_comparison& c);
// Each difference and the leftovers as one item of their own, for a screen that fits them.
std::vector<std::string> comparison_items(const header_comparison& c);

// What a header written over another changes, each part an item, in the order fix, set and undo
// say them: the fields (on a form change from iNES to NES 2.0 only those iNES states, from NES
// 2.0 to iNES none of the RAM iNES implies), the leftovers cleared, the console's encoding, the
// form, and what the new NES 2.0 header adds that the iNES header had no place for. Empty when
// the two say the same.
std::vector<std::string> header_change_items(const image_header& old_header, const header_facts& old_facts,
                                             const image_header& new_header, const header_facts& new_facts);
// Items joined by ", ".
std::string joined_items(const std::vector<std::string>& items);

// "submapper 1, PRG-RAM 8K".
std::string fields_text(std::span<const encoding_refusal> fields);

// Why the database could not be had, for "tolvane: " on standard error; path is where it was.
std::string database_problem(const database_load& load, const std::string& path);
// "N records skipped: ...", or empty when none was.
std::string skipped_text(const database_load& load, const std::string& path);

}  // namespace tolvane
