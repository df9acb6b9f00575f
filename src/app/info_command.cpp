#include "app/info_command.hpp"

#include <array>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/batch.hpp"
#include "app/dialogue.hpp"
#include "app/listing.hpp"
#include "app/messages.hpp"
#include "app/named_files.hpp"
#include "app/text_layout.hpp"
#include "files/checksums.hpp"
#include "files/collection.hpp"
#include "files/image_lookup.hpp"
#include "files/open_image.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

using json = nlohmann::ordered_json;

struct image_record {
    std::string path;
    std::optional<std::uint64_t> size;
    std::optional<header_facts> facts;  // images only
    std::vector<const char*> verdicts;
    std::optional<std::uint32_t> file_crc32;
    std::optional<std::uint32_t> rom_crc32;  // only when the file holds the whole ROM
    std::optional<sha1_digest> rom_sha1;
    // As the header database keys an image: PRG and CHR ROM, and everything after the header.
    std::optional<range_checksums> prg;
    std::optional<range_checksums> chr;
    std::optional<range_checksums> after_header;
    image_header header;  // for what the decoded header leaves in its bytes: the Vs. PPU and hardware
    std::optional<std::string> error;        // the system's description, when unreadable
    std::string problem;                     // for standard error, when not a readable image
};

std::string crc_text(std::uint32_t crc) {
    const std::array<std::uint8_t, 4> bytes = {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                                               static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
    return hex_text(bytes, hex_case::lower);
}

void mark_unreadable(image_record& r, image_outcome outcome, int error) {
    r.verdicts.push_back(text::unreadable);
    r.error = error_text(error);
    opened_image failed;
    failed.outcome = outcome;
    failed.error = error;
    r.problem = image_problem_text(failed);
}

image_record record_of(const std::string& path, checksummer& sums) {
    image_record r;
    r.path = path;
    const opened_image image = open_image(path.c_str());
    switch (image.outcome) {
    case image_outcome::ok: break;
    case image_outcome::not_an_image:
        r.verdicts.push_back(text::not_an_ines_image);
        r.problem = image_problem_text(image);
        break;
    case image_outcome::not_regular:
        r.verdicts.push_back(text::not_regular_file);
        r.problem = image_problem_text(image);
        return r;
    case image_outcome::cannot_open:
    case image_outcome::cannot_read: mark_unreadable(r, image.outcome, image.error); return r;
    }
    r.size = image.size;
    if (image.outcome == image_outcome::ok) {
        r.facts = image.facts;
        r.header = image.header;
        for (const verdict v : image.facts.verdicts) r.verdicts.push_back(text_of(v));
    }
    const image_digests c = digest_image(sums, image.file.get(), r.facts ? &*r.facts : nullptr);
    if (c.outcome == checksum_outcome::cannot_read) {
        mark_unreadable(r, image_outcome::cannot_read, c.error);
        return r;
    }
    if (c.outcome == checksum_outcome::sha1_failed || c.outcome == checksum_outcome::unavailable) {
        r.problem = c.outcome == checksum_outcome::sha1_failed ? text::sha1_failed : text::checksums_unavailable;
        return r;
    }
    r.file_crc32 = c.file_crc32;
    if (!r.facts) return r;
    if (c.rom_data.complete) {
        r.rom_crc32 = c.rom_data.crc32;
        r.rom_sha1 = c.rom_data.sha1;
    }
    if (c.prg.complete) r.prg = c.prg;
    if (c.chr.complete) r.chr = c.chr;
    if (c.after_header.complete) r.after_header = c.after_header;
    return r;
}

template <typename T, typename F>
json or_null(const std::optional<T>& value, F convert) {
    return value ? json(convert(*value)) : json(nullptr);
}

// The record as one JSON object; the field names are documented in the manual page.
std::string range_crc(const range_checksums& c) { return crc_text(c.crc32); }
std::string range_sha1(const range_checksums& c) { return hex_text(c.sha1, hex_case::lower); }
json name_or_null(const char* name) { return name != nullptr ? json(name) : json(nullptr); }

json json_of(const image_record& r) {
    const auto fact = [&](auto get) { return r.facts ? json(get(*r.facts)) : json(nullptr); };
    const bool nes2 = r.facts && r.facts->form == header_form::nes2;
    const auto nes2_fact = [&](auto get) { return nes2 ? json(get(*r.facts)) : json(nullptr); };
    const bool vs = nes2 && r.facts->console == console_type::vs_system;
    json verdicts = json::array();
    for (const char* v : r.verdicts) verdicts.push_back(v);
    return json{
        {"path", r.path},
        {"size", or_null(r.size, [](std::uint64_t s) { return s; })},
        {"form", fact([](const header_facts& f) { return form_name(f.form); })},
        {"prg_size", fact([](const header_facts& f) { return f.prg.bytes; })},
        {"chr_size", fact([](const header_facts& f) { return f.chr.bytes; })},
        {"mapper", fact([](const header_facts& f) { return f.mapper; })},
        {"submapper", r.facts && r.facts->has_submapper ? json(r.facts->submapper) : json(nullptr)},
        {"mirroring", fact([](const header_facts& f) { return f.vertical_mirroring ? "vertical" : "horizontal"; })},
        {"four_screen", fact([](const header_facts& f) { return f.four_screen; })},
        {"battery", fact([](const header_facts& f) { return f.battery; })},
        {"trainer", fact([](const header_facts& f) { return f.trainer; })},
        {"console", fact([](const header_facts& f) { return f.console_text; })},
        {"verdicts", verdicts},
        {"rom_crc32", or_null(r.rom_crc32, crc_text)},
        {"rom_sha1", or_null(r.rom_sha1, [](const sha1_digest& d) { return hex_text(d, hex_case::lower); })},
        {"file_crc32", or_null(r.file_crc32, crc_text)},
        {"prg_crc32", or_null(r.prg, range_crc)},
        {"prg_sha1", or_null(r.prg, range_sha1)},
        {"chr_crc32", or_null(r.chr, range_crc)},
        {"chr_sha1", or_null(r.chr, range_sha1)},
        {"after_header_crc32", or_null(r.after_header, range_crc)},
        {"after_header_sha1", or_null(r.after_header, range_sha1)},
        {"prg_ram", nes2_fact([](const header_facts& f) { return f.nes2.prg_ram; })},
        {"prg_nvram", nes2_fact([](const header_facts& f) { return f.nes2.prg_nvram; })},
        {"chr_ram", nes2_fact([](const header_facts& f) { return f.nes2.chr_ram; })},
        {"chr_nvram", nes2_fact([](const header_facts& f) { return f.nes2.chr_nvram; })},
        {"timing", nes2_fact([](const header_facts& f) { return timing_name(f.nes2.timing); })},
        {"vs_ppu", vs ? name_or_null(vs_ppu_name(vs_ppu_type(r.header))) : json(nullptr)},
        {"vs_hardware", vs ? name_or_null(vs_hardware_name(vs_hardware_type(r.header))) : json(nullptr)},
        {"misc_roms", nes2_fact([](const header_facts& f) { return f.nes2.misc_rom_count; })},
        {"expansion_device", nes2_fact([](const header_facts& f) { return f.nes2.expansion_device; })},
        {"error", or_null(r.error, [](const std::string& e) { return e; })},
    };
}

std::string json_line(const image_record& r) {
    // ASCII only, with every byte that is not UTF-8 replaced: nothing in a line can be a
    // control code, and every line is valid JSON.
    return json_of(r).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string flags_text(const header_facts& f) {
    std::string flags = "---";
    if (f.four_screen) flags[0] = '4';
    if (f.battery) flags[1] = 'B';
    if (f.trainer) flags[2] = 'T';
    return flags;
}

std::string notes_text(const image_record& r) {
    std::string notes;
    for (const char* v : r.verdicts) {
        if (!notes.empty()) notes += ", ";
        notes += v;
    }
    return notes;
}

struct table_column {
    const char* heading;
    bool right;
    std::function<std::string(const image_record&)> cell;
};

std::string fact_cell(const image_record& r, const std::function<std::string(const header_facts&)>& get) {
    return r.facts ? get(*r.facts) : "";
}

const std::vector<table_column>& table_columns() {
    static const std::vector<table_column> table = {
        {"Name", false, [](const image_record& r) { return displayable(r.path); }},
        {"Size", true, [](const image_record& r) { return r.size ? with_thousands(*r.size) : "?"; }},
        {"Form", false,
         [](const image_record& r) { return fact_cell(r, [](const header_facts& f) { return form_name(f.form); }); }},
        {"PRG", true,
         [](const image_record& r) {
             return fact_cell(r, [](const header_facts& f) { return std::to_string(f.prg.bytes); });
         }},
        {"CHR", true,
         [](const image_record& r) {
             return fact_cell(r, [](const header_facts& f) { return std::to_string(f.chr.bytes); });
         }},
        {"Mapper", true,
         [](const image_record& r) { return fact_cell(r, [](const header_facts& f) { return mapper_text(f); }); }},
        {"Mir", false,
         [](const image_record& r) {
             return fact_cell(r, [](const header_facts& f) { return f.vertical_mirroring ? "V" : "H"; });
         }},
        {"4BT", false, [](const image_record& r) { return fact_cell(r, flags_text); }},
        {"Console", false,
         [](const image_record& r) { return fact_cell(r, [](const header_facts& f) { return f.console_text; }); }},
        {"ROM CRC32", false, [](const image_record& r) { return r.rom_crc32 ? crc_text(*r.rom_crc32) : ""; }},
        {"ROM SHA-1", false,
         [](const image_record& r) { return r.rom_sha1 ? hex_text(*r.rom_sha1, hex_case::lower) : ""; }},
        {"File CRC32", false, [](const image_record& r) { return r.file_crc32 ? crc_text(*r.file_crc32) : ""; }},
        {"Notes", false, notes_text},
    };
    return table;
}

// Every record in aligned columns under a heading, two blanks between columns.
void print_table(const std::vector<image_record>& records, batch_run& run) {
    const std::vector<table_column>& table = table_columns();
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> widths;
    for (const table_column& c : table) widths.push_back(columns(c.heading));
    for (const image_record& r : records) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < table.size(); ++i) {
            row.push_back(table[i].cell(r));
            widths[i] = std::max(widths[i], columns(row.back()));
        }
        cells.push_back(std::move(row));
    }
    const auto print_row = [&](const std::vector<std::string>& row) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const bool last = i + 1 == row.size();
            if (i > 0) line += "  ";
            line += last ? row[i] : padded(row[i], widths[i], table[i].right);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        run.line(line);
    };
    std::vector<std::string> heading;
    for (const table_column& c : table) heading.push_back(c.heading);
    print_row(heading);
    for (const std::vector<std::string>& row : cells) print_row(row);
}

}  // namespace

int run_info(const info_options& options) {
    const named_files collected = files_named(options.paths, options.recursive);
    batch_run run(collected.files.size());
    for (const folder_problem& p : collected.problems) {
        run.problem(p.path, with_reason(text::batch_cannot_read_folder, error_text(p.error)));
    }
    checksummer sums;
    std::vector<image_record> records;
    for (const std::string& path : collected.files) {
        run.next_file();
        image_record r = record_of(path, sums);
        if (!r.problem.empty()) run.problem(r.path, r.problem);
        if (options.json) {
            run.line(json_line(r));
        } else {
            records.push_back(std::move(r));
        }
    }
    if (!options.json && !records.empty()) print_table(records, run);
    return run.finish();
}

}  // namespace tolvane
