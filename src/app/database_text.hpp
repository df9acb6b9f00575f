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

// "mapper", "PRG-RAM", ... for the lines; "mapper", "prg_ram", ... for JSON.
const char* field_text(cartridge_field field);
const char* field_json_name(cartridge_field field);
// A field's value (as field_value gives it) in words: "4", "8K", "vertical", "on", "PAL".
std::string value_text(cartridge_field field, std::uint64_t value);

// "mapper 1 -> 4, battery off -> on".
std::string differences_text(std::span<const field_difference> differences);
// "submapper 1, PRG-RAM 8K".
std::string fields_text(std::span<const encoding_refusal> fields);

// Why the database could not be had, for "tolvane: " on standard error; path is where it was.
std::string database_problem(const database_load& load, const std::string& path);
// "N records skipped: ...", or empty when none was.
std::string skipped_text(const database_load& load, const std::string& path);

}  // namespace tolvane
