#include "app/texts/listing.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "app/texts/text_layout.hpp"
#include "files/collection.hpp"
#include "files/names.hpp"
#include "files/open_image.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

// The name matters most, and each line is fitted for itself: on a narrow window the date gives
// way first (a shorter form, then none), then the marks, then the middle of the name, down to
// this width at least; but the names' column is as wide as costs the fewest lines a cut name or
// cut marks, so that one long name is cut rather than every other line's marks. A line never
// loses its first mark below its word: its own name is cut further for that.
constexpr std::size_t narrowest_name_column = 16;
constexpr std::size_t size_column = 11;
// PRG, CHR and mapper, as image_details writes them: what stays of the details when the marks
// are cut.
constexpr std::size_t counts_column = 14;
constexpr const char* column_gap = "  ";
constexpr std::size_t gap = 2;

// The date's forms, the widest first.
struct date_format {
    const char* format;  // strftime
    std::size_t width;
};
constexpr std::array<date_format, 2> date_formats = {{{"%Y-%m-%d %H:%M", 16}, {"%Y-%m-%d", 10}}};

struct verdict_text {
    verdict which;
    const char* text;
};
constexpr std::array<verdict_text, 12> verdict_texts = {{
    {verdict::truncated, text::mark_truncated},
    {verdict::extra_bytes, text::mark_extra_bytes},
    {verdict::no_prg, text::mark_no_prg},
    {verdict::trainer, text::mark_trainer},
    {verdict::tag, text::mark_tag},
    {verdict::nes2, text::mark_nes2},
    {verdict::ines_07, text::mark_ines_07},
    {verdict::short_nes2, text::mark_short_nes2},
    {verdict::dirty, text::mark_dirty},
    {verdict::archaic, text::mark_archaic},
    {verdict::vs_system, text::mark_vs_system},
    {verdict::playchoice, text::mark_playchoice},
}};

// A line of the listing as it is for a window of a given width (no_limit through a pipe): made
// when it is written, and made again when the page is drawn anew after a resize.
using listing_line = std::function<std::string(std::size_t width)>;

// A listing that pauses at every full terminal window, when a person reads it. Each line is made
// for the window as it is when the line is written; it counts the rows a line takes on the
// screen, so that nothing scrolls away unseen.
class pager {
public:
    pager() {
        const terminal_facts& facts = console_facts();
        interactive_ = facts.input_is_terminal && facts.output_is_terminal;
        measure();
    }
    // Shows one line, after a pause when it would not fit on the screen; false when the listing
    // ended there (q, or the end of input: see ended()).
    bool show(listing_line line) {
        waiting_.push_back(std::move(line));
        while (!waiting_.empty()) {
            measure();
            if (page_ > 0 && used_ >= page_) {
                if (!pause()) return false;
                used_ = 0;
                shown_.clear();
                continue;
            }
            write(std::move(waiting_.front()));
            waiting_.pop_front();
        }
        return true;
    }
    listing_end ended() const { return input_ended_ ? listing_end::input_ended : listing_end::stopped; }

private:
    void measure() {
        width_ = window_width();
        const int rows = interactive_ ? terminal_rows() : 0;
        page_ = rows > 1 ? rows - 1 : rows;  // the last row for the pause; a window of one row pauses after each line
        columns_ = console_facts().output_is_terminal ? terminal_columns() : 0;
    }
    void write(listing_line line) {
        const std::string text = line(width_);
        print("%s\n", text.c_str());
        used_ += rows_of(text);
        shown_.push_back(std::move(line));
    }
    int rows_of(const std::string& line) const {
        if (columns_ <= 0) return 1;
        const int width = static_cast<int>(text_columns(line));
        return width == 0 ? 1 : (width + columns_ - 1) / columns_;
    }
    // The page once more, for the window as it is now; lines that no longer fit on it wait for
    // the next page.
    void draw_page_again() {
        measure();
        clear_screen();
        std::vector<listing_line> page = std::move(shown_);
        shown_.clear();
        used_ = 0;
        std::size_t i = 0;
        for (; i < page.size() && (page_ == 0 || used_ < page_); ++i) write(std::move(page[i]));
        waiting_.insert(waiting_.begin(), std::make_move_iterator(page.begin() + static_cast<std::ptrdiff_t>(i)),
                        std::make_move_iterator(page.end()));
    }
    // Any key goes on, q ends the listing; a resize or a return from Ctrl-Z (or Ctrl-L) shows
    // the page again.
    bool pause() {
        for (;;) {
            print("%s", cut_end(text::listing_pause, width_).c_str());
            const key pressed = read_key();
            if (pressed == keys::end_of_input) {
                input_ended_ = true;
                return false;
            }
            if (pressed == keys::redraw || pressed == ordinary_key(0x0C)) {
                draw_page_again();
                continue;
            }
            erase_current_line();
            return pressed != ordinary_key('q') && pressed != ordinary_key('Q');
        }
    }

    bool interactive_ = false;
    bool input_ended_ = false;
    std::size_t width_ = no_limit;
    int page_ = 0;     // lines before a pause; 0: never pause
    int columns_ = 0;  // of the terminal; 0 when unknown
    int used_ = 0;
    std::vector<listing_line> shown_;    // the lines on the screen since the last pause
    std::deque<listing_line> waiting_;  // to be shown, after a pause
};

// A bank count, or for a size in NES 2.0's exponent form the size itself.
std::string count_text(const rom_size& size) {
    if (!size.exponent_form) return std::to_string(size.banks);
    if (size.bytes % 1024 == 0) return std::to_string(size.bytes / 1024) + "K";
    return std::to_string(size.bytes) + "B";
}

// What the first 16 bytes of a listed file say, read by the header's form: bank counts, mapper
// and marks for anything worth a second look.
std::string image_details(const std::string& path) {
    const opened_image image = open_image(path.c_str());
    switch (image.outcome) {
    case image_outcome::ok: break;
    case image_outcome::not_regular: return text::not_regular_file;
    case image_outcome::not_an_image: return text::not_an_ines_image;
    case image_outcome::cannot_open:
    case image_outcome::cannot_read: return text::unreadable;
    }
    const header_facts& f = image.facts;
    std::array<char, 64> counts{};
    std::snprintf(counts.data(), counts.size(), "%3s %3s %6s", count_text(f.prg).c_str(), count_text(f.chr).c_str(),
                  mapper_text(f).c_str());
    std::string details = counts.data();
    const char* separator = "  ";
    for (const verdict v : f.verdicts) {
        details += separator;
        details += text_of(v);
        separator = ", ";
    }
    return details;
}

std::string date_text(std::time_t when, const char* format) {
    std::tm local{};
    std::array<char, 32> text{};
    if (localtime_r(&when, &local) == nullptr) return "";
    std::strftime(text.data(), text.size(), format, &local);
    return text.data();
}

struct listing_row {
    std::string name;  // as shown
    std::string size;
    bool dated = false;
    std::time_t modified = 0;
    std::string details;
};

// How the columns share a window's width.
struct column_plan {
    std::size_t name_width = 0;
    const date_format* date = nullptr;  // none when null
    bool size = true;                   // false: the Size column has given way
};

// The rows and their columns, laid out anew for each width a line is written at.
class listing_table {
public:
    explicit listing_table(std::vector<listing_row> rows) : rows_(std::move(rows)) {
        for (const listing_row& r : rows_) {
            name_width_ = std::max(name_width_, columns(r.name));
            details_width_ = std::max(details_width_, columns(r.details));
            names_.push_back(r.name);
        }
    }
    std::size_t size() const { return rows_.size(); }

    std::string heading(std::size_t width) {
        const column_plan plan = plan_for(width);
        std::string line = padded(text::name_heading, plan.name_width, false);
        if (plan.size) line += column_gap + padded(text::size_heading, size_column, true);
        if (plan.date != nullptr) line += column_gap + padded(text::date_heading, plan.date->width, false);
        return cut_end(line + column_gap + text::details_heading, width);
    }
    std::string line(std::size_t i, std::size_t width) {
        const column_plan plan = plan_for(width);
        const listing_row& r = rows_[i];
        const std::size_t needed = needed_whole(r);
        const std::size_t fixed = fixed_width(plan.date, plan.size);
        std::size_t name_width = plan.name_width;
        if (width != no_limit && name_width + fixed + needed > width) {
            name_width = width > fixed + needed ? width - fixed - needed : 1;
        }
        const std::string name = names_cut_to(name_width)[i];
        std::string line = name;
        if (plan.size) line += column_gap + padded(r.size, size_column, true);
        if (plan.date != nullptr) {
            line += column_gap + padded(r.dated ? date_text(r.modified, plan.date->format) : "", plan.date->width, false);
        }
        return cut_end(line + column_gap + r.details, width);
    }

private:
    static std::size_t fixed_width(const date_format* date, bool size = true) {
        return gap + (size ? size_column + gap : 0) + (date != nullptr ? date->width + gap : 0);
    }
    // What a line must show whole: the counts and the first mark, and a column for the '~' of the
    // marks cut after it (nothing for a line without marks).
    static std::size_t needed_whole(const listing_row& r) {
        const std::size_t first_mark = first_mark_end(r.details);
        const bool marked = first_mark > counts_column + gap;
        return marked ? columns(r.details.substr(0, first_mark)) + (first_mark < r.details.size() ? 1 : 0) : 0;
    }
    // The end of the counts and the first mark in a line's details ("  2   1      4  truncated,
    // ..."), or all of a text without counts ("not an iNES image").
    static std::size_t first_mark_end(const std::string& details) {
        const std::size_t marks = details.find("  ", counts_column);
        if (details.size() <= counts_column || marks == std::string::npos) return details.size();
        return std::min(details.find(", ", marks), details.size());
    }
    // The widest names' column that leaves every line room for all of its details.
    std::size_t room_for_names(std::size_t width, const date_format* date) const {
        std::size_t room = width;
        const std::size_t fixed = fixed_width(date);
        for (const listing_row& r : rows_) {
            const std::size_t needs = fixed + columns(r.details);
            room = std::min(room, width > needs ? width - needs : 0);
        }
        return room;
    }
    column_plan plan_for(std::size_t width) const {
        const std::size_t names = std::max(name_width_, columns(text::name_heading));
        if (width == no_limit) return {names, &date_formats[0]};
        for (const date_format& date : date_formats) {
            if (room_for_names(width, &date) >= names) return {names, &date};
        }
        // The names give way for the counts down to the least width; past that, the candidates
        // are the widths that cut fewest lines: each name's own, and the room all marks leave.
        const std::size_t least = std::min(std::max(narrowest_name_column, columns(text::name_heading)), names);
        // Where a line's first mark would not stay whole beside the least names' column, the
        // Size column gives way, whole.
        const bool size = std::all_of(rows_.begin(), rows_.end(), [&](const listing_row& r) {
            return least + fixed_width(nullptr) + needed_whole(r) <= width;
        });
        const std::size_t fixed = fixed_width(nullptr, size);
        const std::size_t cap =
            std::min(names, std::max(width > fixed + counts_column ? width - fixed - counts_column : 0, least));
        const auto clamped = [&](std::size_t w) { return std::clamp(w, least, cap); };
        std::vector<std::size_t> candidates = {cap, clamped(room_for_names(width, nullptr))};
        for (const listing_row& r : rows_) candidates.push_back(clamped(columns(r.name)));
        std::size_t best = least;
        std::size_t best_cost = no_limit;
        for (const std::size_t c : candidates) {
            std::size_t cost = 0;
            for (const listing_row& r : rows_) {
                const std::size_t name = columns(r.name);
                if (name > c || c + fixed + columns(r.details) > width) ++cost;
            }
            if (cost < best_cost || (cost == best_cost && c > best)) {
                best = c;
                best_cost = cost;
            }
        }
        return {best, nullptr, size};
    }
    const std::vector<std::string>& names_cut_to(std::size_t width) {
        if (width != cut_width_) {
            cut_ = cut_names(names_, width);
            cut_width_ = width;
        }
        return cut_;
    }

    std::vector<listing_row> rows_;
    std::vector<std::string> names_;
    std::size_t name_width_ = 0;
    std::size_t details_width_ = columns(text::details_heading);
    std::vector<std::string> cut_;  // the names cut for cut_width_
    std::size_t cut_width_ = 0;
};

// The folder line: the end of a path tells it apart, so a long one is cut from the left.
std::string folder_line(const std::string& folder, std::size_t width) {
    const std::string whole = text::listing_heading + folder;
    if (width == no_limit || columns(whole) <= width) return whole;
    const std::size_t heading = columns(text::listing_heading);
    if (width > heading + 1) return text::listing_heading + cut_start(folder, width - heading);
    return cut_start(whole, width);
}

// The count and the bytes, in columns as DOS wrote them, or without the padding on a narrow window.
std::string summary_line(std::size_t count, std::uint64_t total, std::size_t width) {
    const std::string aligned = padded(std::to_string(count), 16, true) + text::files_counted +
                                padded(with_thousands(total), 14, true) + text::bytes_counted;
    if (width == no_limit || columns(aligned) <= width) return aligned;
    return cut_end(std::to_string(count) + text::files_counted + with_thousands(total) + text::bytes_counted, width);
}

}  // namespace

const char* text_of(verdict v) {
    for (const verdict_text& t : verdict_texts) {
        if (t.which == v) return t.text;
    }
    return "";
}

listing_end show_image_listing() {
    pager paging;
    const std::string folder = displayable(current_folder());
    const listing_line blank = [](std::size_t) { return std::string(); };
    if (!paging.show(blank) || !paging.show([&folder](std::size_t width) { return folder_line(folder, width); }) ||
        !paging.show(blank)) {
        return paging.ended();
    }
    std::vector<folder_entry> files;
    int problem = 0;
    walk_image_entries(".", false,
                       {[&files](const folder_entry& e) { files.push_back(e); },
                        [&problem](const folder_problem& p) { problem = p.error; }});
    if (problem != 0) {
        report_error(text::cannot_read_folder, problem);
        return listing_end::shown;
    }
    if (files.empty()) {
        return paging.show([](std::size_t width) { return cut_end(text::no_files_found, width); }) ? listing_end::shown
                                                                                                   : paging.ended();
    }

    std::vector<listing_row> rows;
    std::uint64_t total = 0;
    std::size_t count = 0;
    for (const folder_entry& f : files) {
        const bool known = f.kind != entry_kind::unknown;
        listing_row r{displayable(f.name), text::unknown_size, known, f.modified, ""};
        if (f.kind == entry_kind::directory) {
            r.size = text::folder_size;
        } else if (known) {
            r.size = with_thousands(f.size);
        }
        if (f.kind == entry_kind::regular || !known) {
            r.details = image_details(f.path);
        } else if (f.kind == entry_kind::other) {
            r.details = text::not_regular_file;
        }
        // Folders, FIFOs and dangling links hold no image: only regular files count.
        if (f.kind == entry_kind::regular) {
            total += f.size;
            ++count;
        }
        rows.push_back(std::move(r));
    }
    listing_table table(std::move(rows));
    if (!paging.show([&table](std::size_t width) { return table.heading(width); })) return paging.ended();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!paging.show([&table, i](std::size_t width) { return table.line(i, width); })) return paging.ended();
    }
    return paging.show([count, total](std::size_t width) { return summary_line(count, total, width); })
               ? listing_end::shown
               : paging.ended();
}

}  // namespace tolvane
