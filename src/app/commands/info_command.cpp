#include "app/commands/info_command.hpp"

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/batch/batch.hpp"
#include "app/texts/dialogue.hpp"
#include "app/texts/json_paths.hpp"
#include "app/texts/listing.hpp"
#include "app/texts/messages.hpp"
#include "app/batch/named_files.hpp"
#include "app/batch/ordered_work.hpp"
#include "app/texts/text_layout.hpp"
#include "files/checksums.hpp"
#include "files/collection.hpp"
#include "files/image_lookup.hpp"
#include "files/open_image.hpp"
#include "ines/cartridge_fields.hpp"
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
    // For DATs: the whole file, and what follows the header (the whole file without one).
    std::optional<range_checksums> whole;
    std::optional<range_checksums> headerless;
    std::optional<std::string> error;        // the system's description, when unreadable
    std::string problem;                     // for standard error, when not a readable image
};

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
        for (const verdict v : image.facts.verdicts) r.verdicts.push_back(text_of(v));
    }
    const image_digests c = digest_image(sums, image.file.get(), image.size, r.facts ? &*r.facts : nullptr);
    if (c.outcome == checksum_outcome::cannot_read) {
        mark_unreadable(r, image_outcome::cannot_read, c.error);
        return r;
    }
    if (c.outcome == checksum_outcome::longer_than_size || c.outcome == checksum_outcome::shorter_than_size) {
        r.verdicts.push_back(text::unreadable);
        r.error = checksum_problem_text(c.outcome, c.error, image.size, c.bytes_read);
        r.problem = *r.error;
        return r;
    }
    if (c.outcome != checksum_outcome::ok) {
        r.problem = checksum_problem_text(c.outcome, c.error, image.size, c.bytes_read);
        return r;
    }
    r.file_crc32 = c.file_crc32;
    if (c.whole.complete) r.whole = c.whole;
    if (c.after_header.complete) r.headerless = c.after_header;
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

std::string range_crc(const range_checksums& c) { return crc32_text(c.crc32); }
std::string range_sha1(const range_checksums& c) { return hex_text(c.sha1, hex_case::lower); }
json name_or_null(const char* name) { return name != nullptr ? json(name) : json(nullptr); }

// The record as one JSON object; the field names are documented in the manual page, a cartridge's
// fields by their rows' info keys. A path that
// is not UTF-8 cannot be a JSON string as it is: path shows it with U+FFFD for each byte that is
// not, and path_bytes holds its bytes, so that the file can be found again.
json json_of(const image_record& r) {
    const auto fact = [&](auto get) { return r.facts ? json(get(*r.facts)) : json(nullptr); };
    const bool nes2 = r.facts && r.facts->form == header_form::nes2;
    const auto nes2_fact = [&](auto get) { return nes2 ? json(get(*r.facts)) : json(nullptr); };
    const bool vs = nes2 && r.facts->cart.console == console_type::vs_system;
    json verdicts = json::array();
    for (const char* v : r.verdicts) verdicts.push_back(v);
    return json{
        {"path", r.path},
        {"path_bytes", path_bytes_json(r.path)},
        {"size", or_null(r.size, [](std::uint64_t s) { return s; })},
        {"form", fact([](const header_facts& f) { return form_name(f.form); })},
        {info_key_of(cartridge_field::prg_rom), fact([](const header_facts& f) { return f.prg.bytes; })},
        {info_key_of(cartridge_field::chr_rom), fact([](const header_facts& f) { return f.chr.bytes; })},
        {info_key_of(cartridge_field::mapper), fact([](const header_facts& f) { return f.cart.mapper; })},
        {info_key_of(cartridge_field::submapper), r.facts && r.facts->has_submapper ? json(r.facts->cart.submapper) : json(nullptr)},
        {info_key_of(cartridge_field::mirroring),
         fact([](const header_facts& f) { return f.cart.vertical_mirroring ? "vertical" : "horizontal"; })},
        {info_key_of(cartridge_field::mirroring, 1), fact([](const header_facts& f) { return f.cart.four_screen; })},
        {info_key_of(cartridge_field::battery), fact([](const header_facts& f) { return f.cart.battery; })},
        {info_key_of(cartridge_field::trainer), fact([](const header_facts& f) { return f.cart.trainer; })},
        {info_key_of(cartridge_field::console), fact([](const header_facts& f) { return f.console_text; })},
        {"verdicts", verdicts},
        {"rom_crc32", or_null(r.rom_crc32, crc32_text)},
        {"rom_sha1", or_null(r.rom_sha1, [](const sha1_digest& d) { return hex_text(d, hex_case::lower); })},
        {"file_crc32", or_null(r.file_crc32, crc32_text)},
        {"prg_crc32", or_null(r.prg, range_crc)},
        {"prg_sha1", or_null(r.prg, range_sha1)},
        {"chr_crc32", or_null(r.chr, range_crc)},
        {"chr_sha1", or_null(r.chr, range_sha1)},
        {"after_header_crc32", or_null(r.after_header, range_crc)},
        {"after_header_sha1", or_null(r.after_header, range_sha1)},
        {"sha1", or_null(r.whole, range_sha1)},
        {"headerless_sha1", or_null(r.headerless, range_sha1)},
        {info_key_of(cartridge_field::prg_ram), nes2_fact([](const header_facts& f) { return f.cart.prg_ram; })},
        {info_key_of(cartridge_field::prg_nvram), nes2_fact([](const header_facts& f) { return f.cart.prg_nvram; })},
        {info_key_of(cartridge_field::chr_ram), nes2_fact([](const header_facts& f) { return f.cart.chr_ram; })},
        {info_key_of(cartridge_field::chr_nvram), nes2_fact([](const header_facts& f) { return f.cart.chr_nvram; })},
        {info_key_of(cartridge_field::timing), nes2_fact([](const header_facts& f) { return timing_name(f.cart.timing); })},
        {info_key_of(cartridge_field::vs_ppu), vs ? name_or_null(vs_ppu_name(r.facts->cart.vs_ppu)) : json(nullptr)},
        {info_key_of(cartridge_field::vs_hardware), vs ? name_or_null(vs_hardware_name(r.facts->cart.vs_hardware)) : json(nullptr)},
        {info_key_of(cartridge_field::misc_roms), nes2_fact([](const header_facts& f) { return f.cart.misc_roms; })},
        {info_key_of(cartridge_field::expansion_device), nes2_fact([](const header_facts& f) { return f.cart.expansion_device; })},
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
    if (f.cart.four_screen) flags[0] = '4';
    if (f.cart.battery) flags[1] = 'B';
    if (f.cart.trainer) flags[2] = 'T';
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

// On a terminal too narrow for the whole table whole columns give way in the order of gives_way
// (the hashes, the CRCs and the console first), then the names are cut in the middle down to
// names_kept_whole, then the other columns give way, and only then are the names cut further;
// what is cut is never a fact but the name's middle. The notes, last, are cut at their end.
struct table_column {
    const char* heading;
    bool right;
    std::function<std::string(const image_record&)> cell;
    int gives_way = 0;  // 1 goes first, then 2, ...; 0 never
};

constexpr std::size_t name_column = 0;
constexpr std::size_t names_kept_whole = 32;
constexpr int last_before_names = 3;  // the console: the ranks up to it go before a name is cut
constexpr std::size_t narrowest_name = 16;
constexpr std::size_t column_gap = 2;

// A path as the table shows it: relative to what was named, so a folder named "." gives its
// files' names alone.
std::string shown_path(const std::string& path) {
    std::string_view p = path;
    while (p.starts_with("./") && p.size() > 2) p.remove_prefix(2);
    return displayable(std::string(p));
}

std::string fact_cell(const image_record& r, const std::function<std::string(const header_facts&)>& get) {
    return r.facts ? get(*r.facts) : "";
}

const std::vector<table_column>& table_columns() {
    static const std::vector<table_column> table = {
        {text::name_heading, false, [](const image_record& r) { return shown_path(r.path); }},
        {text::size_heading, true, [](const image_record& r) { return r.size ? with_thousands(*r.size) : text::unknown_size; },
         7},
        {text::column_form, false,
         [](const image_record& r) { return fact_cell(r, [](const header_facts& f) { return form_name(f.form); }); },
         6},
        {info_column_of(cartridge_field::prg_rom), true,
         [](const image_record& r) {
             return fact_cell(r, [](const header_facts& f) { return std::to_string(f.prg.bytes); });
         },
         9},
        {info_column_of(cartridge_field::chr_rom), true,
         [](const image_record& r) {
             return fact_cell(r, [](const header_facts& f) { return std::to_string(f.chr.bytes); });
         },
         8},
        {info_column_of(cartridge_field::mapper), true,
         [](const image_record& r) { return fact_cell(r, [](const header_facts& f) { return mapper_text(f); }); },
         10},
        {info_column_of(cartridge_field::mirroring), false,
         [](const image_record& r) {
             return fact_cell(r, [](const header_facts& f) { return f.cart.vertical_mirroring ? "V" : "H"; });
         },
         5},
        {text::column_flags, false, [](const image_record& r) { return fact_cell(r, flags_text); }, 4},
        {info_column_of(cartridge_field::console), false,
         [](const image_record& r) { return fact_cell(r, [](const header_facts& f) { return f.console_text; }); }, 3},
        {text::column_rom_crc32, false, [](const image_record& r) { return r.rom_crc32 ? crc32_text(*r.rom_crc32) : ""; }, 2},
        {text::column_rom_sha1, false,
         [](const image_record& r) { return r.rom_sha1 ? hex_text(*r.rom_sha1, hex_case::lower) : ""; }, 1},
        {text::column_file_crc32, false, [](const image_record& r) { return r.file_crc32 ? crc32_text(*r.file_crc32) : ""; }, 2},
        {text::column_notes, false, notes_text},
    };
    return table;
}

// Which columns show, how wide each is, and the characters a cell keeps (a hash cut short).
struct table_layout {
    std::vector<bool> shown;
    std::vector<std::size_t> widths;
    std::vector<std::size_t> kept;  // no_limit: all
};

std::size_t line_width(const table_layout& layout) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < layout.widths.size(); ++i) {
        if (layout.shown[i]) total += (total > 0 ? column_gap : 0) + layout.widths[i];
    }
    return total;
}

// The columns as they fit width: all of them, whole, through a pipe (no_limit). The notes, last,
// take what is left and are cut at their end.
table_layout fitted_layout(const std::vector<table_column>& table, std::vector<std::size_t> widths, std::size_t width) {
    table_layout layout{std::vector<bool>(table.size(), true), std::move(widths),
                        std::vector<std::size_t>(table.size(), no_limit)};
    if (width == no_limit || line_width(layout) <= width) return layout;
    const std::size_t whole_names = layout.widths[name_column];
    // The names cut to what the others leave, down to floor; true when the line then fits.
    const auto cut_names_to = [&](std::size_t floor) {
        layout.widths[name_column] = whole_names;
        const std::size_t whole = line_width(layout);
        if (whole <= width) return true;
        const std::size_t others = whole - whole_names;
        const std::size_t room = width > others ? width - others : 0;
        layout.widths[name_column] = std::min(whole_names, std::max(room, std::min(floor, whole_names)));
        return line_width(layout) <= width;
    };
    int highest = 0;
    for (const table_column& c : table) highest = std::max(highest, c.gives_way);
    for (int rank = 1; rank <= highest; ++rank) {
        // Past the console, names are cut to names_kept_whole before another column goes.
        if (rank > last_before_names && cut_names_to(names_kept_whole)) return layout;
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i].gives_way == rank) layout.shown[i] = false;
        }
        if (cut_names_to(rank < last_before_names + 1 ? whole_names : names_kept_whole)) return layout;
    }
    cut_names_to(narrowest_name);
    return layout;
}

// Every record in aligned columns under a heading, two blanks between columns; on a terminal
// the table fits its window.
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
    const std::size_t width = window_width();
    const std::size_t whole_names = widths[name_column];
    const table_layout layout = fitted_layout(table, std::move(widths), width);
    if (layout.widths[name_column] < whole_names) {
        std::vector<std::string> names;
        for (const std::vector<std::string>& row : cells) names.push_back(row[name_column]);
        names = cut_names(names, layout.widths[name_column]);
        for (std::size_t i = 0; i < cells.size(); ++i) cells[i][name_column] = names[i];
    }
    const auto print_row = [&](const std::vector<std::string>& row, bool is_heading) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (!layout.shown[i]) continue;
            if (!line.empty()) line += std::string(column_gap, ' ');
            const bool last = i + 1 == row.size();
            const std::string cell(is_heading ? row[i] : leading_columns(row[i], layout.kept[i]));
            line += last ? cell : padded(cell, layout.widths[i], table[i].right);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        run.line(cut_end(line, width));
    };
    std::vector<std::string> heading;
    for (const table_column& c : table) heading.push_back(c.heading);
    print_row(heading, true);
    for (const std::vector<std::string>& row : cells) print_row(row, false);
}

}  // namespace

int run_info(const info_options& options) {
    // Each record is made as the walk meets its file; a folder's files are counted as they come.
    bool any_folder = false;
    for (const std::string& path : options.paths) any_folder = any_folder || is_folder(path);
    batch_run run(any_folder ? batch_run::total_unknown : options.paths.size());
    static constexpr const char* words[] = {"images read", "not read"};
    if (!options.json) run.summarize(run_summary(text::summary_info, words, 0, 1));
    // Files are read on the pool's threads, and their records given out here in the walk's order.
    ordered_work pool(threads_for(options.jobs, any_folder ? files_unknown : options.paths.size()),
                      [&run](std::size_t done) { run.files_done(done); });
    const std::vector<std::unique_ptr<checksummer>> sums = checksummers(pool.workers());
    std::vector<image_record> records;  // for the table, which lines up every record
    struct made_record {
        image_record record;
        std::string json;
    };
    const auto record = [&](const std::string& path) {
        if (pool.is_inline()) run.next_file();
        const auto made = std::make_shared<made_record>();
        const auto make = [made, path, &sums, &options](std::size_t worker) {
            made->record = record_of(path, *sums[worker]);
            if (options.json) made->json = json_line(made->record);
        };
        const bool here = pool.is_inline();
        pool.add(make, [made, here, &run, &options, &records] {
            if (!here) run.begin_file();
            image_record& r = made->record;
            if (!r.problem.empty()) run.problem(r.path, r.problem);
            if (options.json) {
                run.line(made->json);
                flush_output();  // out at once: a reader may follow the records
            } else {
                records.push_back(std::move(r));
            }
        });
    };
    // A folder is no file of the summary's.
    visit_named_files(options.paths, options.recursive, record, [&run, &pool](const folder_problem& p) {
        pool.add({}, [&run, p] { run.say(p.path + ": " + folder_problem_text(p), true); });
    });
    pool.finish();
    if (!options.json && !records.empty()) print_table(records, run);
    return run.finish();
}

}  // namespace tolvane
