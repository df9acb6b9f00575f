/*
 * Draws the 8 KB tile banks of an image's CHR or PRG area, either in the terminal viewer or into a
 * PNG. Both entry points open the image, take the area its decoded header gives, refuse an empty
 * one and build a view over the open file; the command then picks the viewer or the PNG writer,
 * while the editor's key has the viewer alone. The command tells its refusals through a batch of
 * one file, whose finish gives the exit status, and the editor's key hands most of its own back as
 * a notice. A palette given as text is parsed here too.
 */
#include "app/commands/chr_command.hpp"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "app/batch/batch.hpp"
#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "app/batch/refusals.hpp"
#include "app/commands/tile_viewer.hpp"
#include "files/open_image.hpp"
#include "files/names.hpp"
#include "files/png_library.hpp"
#include "files/tile_picture.hpp"
#include "files/user_output.hpp"

namespace tolvane {

namespace {

constexpr std::size_t hex_colour_digits = 6;

// The image at path, and where the area drawn lies in it, as its decoded header says.
struct opened_tiles {
    opened_image image;
    byte_range area;
};

// The area is set only when the image opened well, so callers test the outcome before they look at
// it.
opened_tiles open_tiles(const std::string& path, bool prg) {
    opened_tiles opened;
    opened.image = open_image(path.c_str());
    if (opened.image.outcome == image_outcome::ok) {
        opened.area = prg ? opened.image.facts.prg_area : opened.image.facts.chr_area;
    }
    return opened;
}

const char* area_name(bool prg) { return prg ? "PRG" : "CHR"; }

std::string number(std::uint64_t value) { return std::to_string(value); }

// " (the file ends at byte ...: CHR banks 5 to 7 lack tiles ...)" when the file ends before the
// banks drawn do.
std::string missing_note(const opened_tiles& opened, const tile_view& view) {
    const byte_range& area = opened.area;
    const std::uint64_t size = opened.image.size;
    // The bytes of the area the file really holds. The comparison comes first because the
    // subtraction is unsigned and would wrap for a file that ends before the area starts.
    const std::uint64_t has = size > area.offset ? std::min(area.length, size - area.offset) : 0;
    if (has == area.length) return "";
    // A bank held only in part counts as lacking tiles, since the division rounds down. With a
    // 32768-byte area of which 20000 bytes are there, 20000 / 8192 gives bank 2, so a view of all
    // four banks names 2 to 3, and a view of bank 1 alone gets no note.
    const std::uint64_t first_missing = std::max(view.first_bank, has / tile_bank_bytes);
    const std::uint64_t last = view.first_bank + view.banks - 1;
    if (first_missing > last) return "";
    if (first_missing == last) {
        return formatted(text::tiles_missing_bank, number(size).c_str(), view.area_name, number(last).c_str());
    }
    return formatted(text::tiles_missing_banks, number(size).c_str(), view.area_name, number(first_missing).c_str(),
                     number(last).c_str());
}

// The checks that can refuse the PNG, all before any file is created, then the PNG.
void write_png(const chr_options& options, const opened_tiles& opened, const tile_view& view, batch_run& run) {
    const std::string& name = options.file;
    // Dividing the limit, rather than multiplying the bank count, keeps a huge count from
    // overflowing.
    if (view.banks > largest_png_height / png_rows_per_bank) {
        run.problem(name, formatted(text::tiles_too_tall, number(view.banks).c_str(),
                                    number(largest_png_height).c_str()));
        return;
    }
    if (png_library() == nullptr) {
        run.problem(name, text::tiles_no_png_library);
        return;
    }
    const std::string& output = *options.output;
    const char* path = output.c_str();
    // A link is followed to the file it names; the line names the output as given.
    const user_output target = resolve_user_output(output);
    if (const std::string problem = user_output_problem(target, output); !problem.empty()) {
        run.problem(name, problem);
        return;
    }
    const bool to_standard_output = target.kind == user_output_kind::standard_output;
    // Compared by the resolved path, so an output that is a link to the image is refused as well,
    // before the image could be replaced by its own picture.
    if (!to_standard_output && same_file(name.c_str(), target.path.c_str())) {
        run.problem(name, formatted(text::tiles_output_is_image, path));
        return;
    }
    output_set outputs;
    const tile_picture picture{view.area, view.first_bank, view.banks, view.palette};
    write_result written = to_standard_output ? write_tile_png_to(opened.image.file.get(), picture, STDOUT_FILENO)
                                              : write_tile_png(opened.image.file.get(), picture, target.path, outputs);
    // A file output is done only once the set is committed. The commit's result takes the place of
    // the write's, so the failure branch below reports either.
    if (written.outcome == write_outcome::ok && !to_standard_output) written = outputs.commit();
    if (written.outcome != write_outcome::ok) {
        const write_failure_text& failure = write_failure_of(written.outcome);
        const std::string message = formatted(failure.batch, path);
        run.problem(name, failure.has_error ? with_reason(message.c_str(), error_text(written.error)) : message);
        return;
    }
    // On standard output the PNG is all: what the line would add goes to standard error.
    if (to_standard_output) {
        const std::string missing = missing_note(opened, view);
        // Drops the leading blank and bracket and the closing bracket, which only make sense after
        // the line for a written file.
        if (!missing.empty()) run.note(name, missing.substr(2, missing.size() - 3));
        return;
    }
    run.line(formatted(text::tiles_written, name.c_str(), path) + missing_note(opened, view));
}

// Takes six hex digits in either case, with or without one leading '#'. The colour is left
// untouched on failure.
bool read_hex_colour(std::string_view text, rgb& colour) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != hex_colour_digits) return false;
    unsigned value = 0;
    for (const char c : text) {
        const char lower = lower_ascii(c);
        unsigned digit = 0;
        if (lower >= '0' && lower <= '9') {
            digit = static_cast<unsigned>(lower - '0');
        } else if (lower >= 'a' && lower <= 'f') {
            digit = static_cast<unsigned>(lower - 'a' + 10);
        } else {
            return false;
        }
        value = value << 4 | digit;
    }
    // Each cast keeps the low eight bits: FF8000 gives 255, 128 and 0.
    colour = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value)};
    return true;
}

}  // namespace

// Names are tried first, then the list of colours. The caller's palette is assigned only on
// success, so a bad list leaves it as it was, even when its first colours were good.
bool read_tile_palette(const std::string& text, tile_palette& palette) {
    for (const named_palette& p : tile_palettes()) {
        if (equal_ignoring_case(text, p.name)) {
            palette = p.colours;
            return true;
        }
    }
    tile_palette colours{};
    std::string_view rest = text;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::size_t comma = rest.find(',');
        const bool last = i + 1 == colours.size();
        // The last colour must have no comma after it and each earlier one must have one. Three
        // colours fail at the third, which lacks its comma, and five fail at the fourth, which
        // still has one.
        if (last != (comma == std::string_view::npos)) return false;
        if (!read_hex_colour(rest.substr(0, comma), colours[i])) return false;
        if (!last) rest.remove_prefix(comma + 1);
    }
    palette = colours;
    return true;
}

int run_chr(const chr_options& options) {
    batch_run run(1);
    run.next_file();
    const std::string& name = options.file;
    // Only the viewer needs a capable terminal; with an output named, this test is skipped.
    if (!options.output && !terminal_shows_tiles()) {
        run.problem(name, text::tiles_no_terminal);
        return run.finish();
    }
    // Must outlive the view built below, which borrows the file descriptor it owns.
    const opened_tiles opened = open_tiles(name, options.prg);
    if (opened.image.outcome != image_outcome::ok) {
        run.problem(name, image_problem_text(opened.image));
        return run.finish();
    }
    if (opened.area.length == 0) {
        run.problem(name, options.prg ? text::tiles_no_prg : text::tiles_no_chr);
        return run.finish();
    }
    tile_view view{opened.image.file.get(), opened.area, 0, tile_bank_count(opened.area.length),
                   area_name(options.prg), options.palette};
    if (options.bank) {
        // Banks count from 0: an area of four takes 0 to 3, and 4 is refused with that range in
        // the message.
        if (*options.bank >= view.banks) {
            run.problem(name, formatted(text::tiles_no_such_bank, number(*options.bank).c_str(),
                                        number(view.banks).c_str(), view.area_name, number(view.banks - 1).c_str()));
            return run.finish();
        }
        view.first_bank = *options.bank;
        view.banks = 1;
    }
    if (options.output) {
        write_png(options, opened, view, run);
    } else {
        (void)view_tiles(view);  // nothing follows it, end of input or not
    }
    return run.finish();
}

// True means the editor goes on, whether tiles were shown or a notice set; false comes only from
// the pause or the viewer.
bool show_image_tiles(const file_name& image, const char*& notice) {
    notice = nullptr;
    if (!terminal_shows_tiles()) {
        notice = text::tiles_need_terminal;
        return true;
    }
    const opened_tiles opened = open_tiles(image.path.data(), false);
    switch (opened.image.outcome) {
    case image_outcome::ok: break;
    // A file that is no image gets a notice, while one that could not be opened or read is
    // reported at once, and the pause's result becomes this function's.
    case image_outcome::not_an_image: notice = text::tiles_not_an_image; return true;
    case image_outcome::cannot_open:
    case image_outcome::not_regular:
    case image_outcome::cannot_read: report_image_problem(opened.image, image_role::source, image.shown.data()); return wait_for_enter();
    }
    if (opened.area.length == 0) {
        notice = text::tiles_no_chr_in_editor;
        return true;
    }
    return view_tiles({opened.image.file.get(), opened.area, 0, tile_bank_count(opened.area.length), area_name(false),
                       default_tile_palette()});
}

}  // namespace tolvane
