#include "app/listing.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialogue.hpp"
#include "app/messages.hpp"
#include "app/text_layout.hpp"
#include "files/collection.hpp"
#include "files/names.hpp"
#include "files/open_image.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

constexpr std::string_view image_extension = ".NES";
// Wider names are cut, with a '~' at the end, so that every file keeps to one line.
constexpr std::size_t widest_name_column = 32;
// On a narrow terminal the name column is cut down to this before the marks are cut.
constexpr std::size_t narrowest_name_column = 16;
constexpr std::size_t size_column = 11;
constexpr std::size_t date_column = 16;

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

// A listing that pauses at every full terminal window, when a person reads it. It counts the
// rows a line takes on the screen, so that nothing scrolls away unseen.
class pager {
public:
    pager() {
        const terminal_facts& facts = console_facts();
        interactive_ = facts.input_is_terminal && facts.output_is_terminal;
        measure();
    }
    // The columns a line may take without wrapping; 0 for no limit.
    std::size_t width() const { return columns_ > 1 ? static_cast<std::size_t>(columns_ - 1) : 0; }
    // Shows one line, after a pause when it would not fit on the screen; false when the listing
    // ended there (q, or the end of input: see ended()).
    bool show(const std::string& line) {
        const int rows = rows_of(line);
        if (page_ > 0 && used_ + rows > page_) {
            if (!pause()) return false;
            used_ = 0;
            shown_.clear();
        }
        print("%s\n", line.c_str());
        used_ += rows;
        shown_.push_back(line);
        return true;
    }
    listing_end ended() const { return input_ended_ ? listing_end::input_ended : listing_end::stopped; }

private:
    void measure() {
        page_ = interactive_ ? terminal_rows() - 1 : 0;
        columns_ = interactive_ ? terminal_columns() : 0;
    }
    int rows_of(const std::string& line) const {
        if (columns_ <= 0) return 1;
        const int width = static_cast<int>(text_columns(line));
        return width == 0 ? 1 : (width + columns_ - 1) / columns_;
    }
    // Any key goes on, q ends the listing; a resize or a return from Ctrl-Z (or Ctrl-L) shows
    // the page again.
    bool pause() {
        for (;;) {
            print(text::listing_pause);
            const key pressed = read_key();
            if (pressed == keys::end_of_input) {
                input_ended_ = true;
                return false;
            }
            if (pressed == keys::redraw || pressed == ordinary_key(0x0C)) {
                measure();
                clear_screen();
                for (const std::string& line : shown_) print("%s\n", line.c_str());
                continue;
            }
            erase_current_line();
            return pressed != ordinary_key('q') && pressed != ordinary_key('Q');
        }
    }

    bool interactive_ = false;
    bool input_ended_ = false;
    int page_ = 0;     // lines before a pause; 0: never pause
    int columns_ = 0;  // of the terminal; 0 when unknown
    int used_ = 0;
    std::vector<std::string> shown_;  // the lines on the screen since the last pause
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

std::string date_text(std::time_t when) {
    std::tm local{};
    std::array<char, 32> text{};
    if (localtime_r(&when, &local) == nullptr) return "";
    std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M", &local);
    return text.data();
}

// The name (as shown) cut to width columns; the cut comes before the extension, which stays in
// view.
std::string fitted(const std::string& name, std::size_t width) {
    if (text_columns(name) <= width) return padded(name, width, false);
    const std::size_t ext = image_extension.size();
    const std::string tail = name.substr(name.size() - ext);
    const std::string_view stem(name.data(), name.size() - ext);
    return padded(std::string(leading_columns(stem, width - 1 - ext)) + "~" + tail, width, false);
}

// A line cut to width columns, with a '~' where it was cut; 0 for no limit.
std::string within(const std::string& line, std::size_t width) {
    if (width == 0 || text_columns(line) <= width) return line;
    return std::string(leading_columns(line, width - 1)) + "~";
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
    if (!paging.show("") || !paging.show(text::listing_heading + folder) || !paging.show("")) return paging.ended();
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
        print_line(text::no_files_found);
        return listing_end::shown;
    }

    struct row {
        std::string name;
        std::string size;
        std::string date;
        std::string details;
    };
    std::vector<row> rows;
    std::uint64_t total = 0;
    std::size_t count = 0;
    std::size_t name_width = 4;
    std::size_t details_width = std::string_view(text::details_heading).size();
    for (const folder_entry& f : files) {
        const bool known = f.kind != entry_kind::unknown;
        row r{displayable(f.name), "?", known ? date_text(f.modified) : "", ""};
        if (f.kind == entry_kind::directory) {
            r.size = "<DIR>";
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
        name_width = std::max(name_width, text_columns(r.name));
        details_width = std::max(details_width, text_columns(r.details));
        rows.push_back(std::move(r));
    }
    name_width = std::min(name_width, widest_name_column);
    // On a narrow terminal the name column gives way first, down to a readable width; then the
    // end of a line (the marks) is cut.
    const std::size_t fixed = 2 + size_column + 2 + date_column + 2;
    const std::size_t width = paging.width();
    if (width > 0 && name_width + fixed + details_width > width) {
        const std::size_t room = width > fixed + details_width ? width - fixed - details_width : 0;
        name_width = std::max(std::min(name_width, narrowest_name_column), room);
    }

    const std::string heading = padded("Name", name_width, false) + "  " + padded("Size", size_column, true) +
                                "  " + padded("Date", date_column, false) + "  " + text::details_heading;
    if (!paging.show(within(heading, width))) return paging.ended();
    for (const row& r : rows) {
        const std::string line = fitted(r.name, name_width) + "  " + padded(r.size, size_column, true) + "  " +
                                 padded(r.date, date_column, false) + "  " + r.details;
        if (!paging.show(within(line, width))) return paging.ended();
    }
    const std::string summary = padded(std::to_string(count), 16, true) + " File(s) " +
                                padded(with_thousands(total), 14, true) + " bytes";
    return paging.show(summary) ? listing_end::shown : paging.ended();
}

}  // namespace tolvane
