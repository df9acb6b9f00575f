/*
 * Builds a .FAM file by walking a table of steps: a layout is a list of constant blocks, byte runs
 * and bank copies, written strictly in order. write_fam_image derives the output name, has the
 * disk header read into source_header and a layout chosen, runs the refusal checks and only then
 * creates the destination. write_layout hands the steps one by one to write_step, which takes its
 * bank counts from source_header, so the header has to be read first. The same tables feed
 * step_size and layout_size, which work out an output's length without any I/O and let the
 * compiler check the totals.
 */
#include "convert/fam_writer.hpp"

#include <array>
#include <span>

#include "console/console.hpp"
#include "convert/bank_copy.hpp"
#include "convert/conversion_texts.hpp"
#include "editor/screens.hpp"

namespace tolvane {

namespace {

using block = std::span<const std::uint8_t>;

// The constant blocks, byte for byte; arrays fill up with 00 to their declared size.
constexpr std::array<std::uint8_t, 32> fam_prg_head_small = {
    0x02, 0x00, 0x0D, 0x81, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF,  // then 20 x 00
};
constexpr std::array<std::uint8_t, 32> fam_prg_head_128k = {
    0x02, 0x00, 0x0D, 0x01, 0x04, 0x00, 0x08, 0x00, 0x00, 0x80, 0x00, 0x80,
    0x06, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,  // then 11 x 00
};
constexpr std::array<std::uint8_t, 32> fam_prg_head_256k = {
    0x02, 0x00, 0x0D, 0x01, 0x08, 0x00, 0x10, 0x00, 0x00, 0xE0, 0x00, 0xE0,
    0x05, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
    0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // then 3 x 00
};
constexpr std::array<std::uint8_t, 16> fam_chr_head_1 = {
    0x03, 0x00, 0x12, 0x22, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
};
constexpr std::array<std::uint8_t, 54> fam_chr_head_2 = {
    0x03, 0x00, 0x12, 0x42, 0x00, 0x00, 0x02, 0x00, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80,
    0x30, 0x30, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00,  // 31 x 00 end before 02 00 00
};
constexpr std::array<std::uint8_t, 54> fam_chr_head_4 = {
    0x03, 0x00, 0x12, 0x82, 0x00, 0x00, 0x04, 0x00, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80,
    0x30, 0x30, 0x00, 0x02, 0x04, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x02, 0x04, 0x06,  // 29 x 00 end before 02 04 06
};
constexpr std::array<std::uint8_t, 2> fam_bank_list_2 = {0x01, 0x03};
constexpr std::array<std::uint8_t, 4> fam_bank_list_4 = {0x01, 0x03, 0x05, 0x07};
constexpr std::uint8_t fam_fill_byte = 0x01;

constexpr const char* destination_text = "\nDestination filename:   %s\n";

// step_size and write_step both switch on this, and a kind must come to the same number of bytes
// in both: the size assertions below exercise step_size alone.
enum class step_kind {
    constant,           // the constant block
    zeros,              // count x 00
    fill,               // count x fam_fill_byte
    single_prg_padding, // count x 00, only when the image has exactly one PRG bank
    prg_banks,          // PRG banks 0 to count-1
    chr_banks,          // CHR banks 0 to count-1
    paired_prg_banks,   // each PRG bank, then the last one
};

// bytes points into the static arrays above and owns nothing. count is a number of bytes; the bank
// steps leave it 0 and take their number of banks from the header instead.
struct fam_step {
    step_kind kind;
    block bytes = {};
    std::uint32_t count = 0;
};

constexpr fam_step put(block bytes) { return {step_kind::constant, bytes, 0}; }
constexpr fam_step zeros(std::uint32_t count) { return {step_kind::zeros, {}, count}; }
constexpr fam_step fill(std::uint32_t count) { return {step_kind::fill, {}, count}; }
// One bank of zeros stands in front of a lone PRG bank, so one-bank and two-bank images both fill
// 2 x 16384 = 32768 bytes.
constexpr fam_step pad_single_prg() { return {step_kind::single_prg_padding, {}, prg_bank_size}; }
constexpr fam_step prg_banks() { return {step_kind::prg_banks}; }
constexpr fam_step chr_banks() { return {step_kind::chr_banks}; }
constexpr fam_step paired_prg_banks() { return {step_kind::paired_prg_banks}; }

// Every layout begins with its 32-byte head and 237 x 00, so the data starts at offset 269.
constexpr std::array<fam_step, 8> fam_layout_1 = {
    put(fam_prg_head_small), zeros(237), pad_single_prg(), prg_banks(),
    put(fam_chr_head_1),     zeros(258), fill(256),        chr_banks(),
};
// Between the PRG and CHR data lie 54 + 220 + 2 + 30 + 2 + 222 = 530 bytes, as many as the 16 +
// 258 + 256 of layout 1.
constexpr std::array<fam_step, 10> fam_layout_2 = {
    put(fam_prg_head_small), zeros(237),  prg_banks(), put(fam_chr_head_2), zeros(220),
    put(fam_bank_list_2),    fill(30),    put(fam_bank_list_2), fill(222), chr_banks(),
};
// The bank lists are two bytes longer than in layout 2, so the fills after them are two shorter: 4
// + 28 = 32 and 4 + 220 = 224 bytes. Change a list and its fill together.
constexpr std::array<fam_step, 10> fam_layout_3 = {
    put(fam_prg_head_small), zeros(237),  prg_banks(), put(fam_chr_head_4), zeros(220),
    put(fam_bank_list_4),    fill(28),    put(fam_bank_list_4), fill(220), chr_banks(),
};
constexpr std::array<fam_step, 3> fam_layout_4 = {put(fam_prg_head_128k), zeros(237), paired_prg_banks()};
constexpr std::array<fam_step, 3> fam_layout_5 = {put(fam_prg_head_256k), zeros(237), paired_prg_banks()};

// Ordered by layout number, since steps_of indexes with layout - 1.
constexpr std::array<std::span<const fam_step>, 5> fam_layouts = {
    fam_layout_1, fam_layout_2, fam_layout_3, fam_layout_4, fam_layout_5,
};

// Layout 3 gives entry 2; no_fam_layout (-1), 0 and 6 give an empty span, which write_fam_image
// takes as a refusal and layout_size adds up to 0.
constexpr std::span<const fam_step> steps_of(fam_layout layout) {
    if (layout < 1 || layout > static_cast<fam_layout>(fam_layouts.size())) return {};
    return fam_layouts[static_cast<std::size_t>(layout - 1)];
}

// Bytes one step contributes for the given counts. Eight paired PRG banks make 2 x 8 x 16384 =
// 262144, because the last bank is written again after each one.
constexpr std::uint32_t step_size(const fam_step& step, unsigned prg, unsigned chr) {
    switch (step.kind) {
    case step_kind::constant: return static_cast<std::uint32_t>(step.bytes.size());
    case step_kind::zeros:
    case step_kind::fill: return step.count;
    case step_kind::single_prg_padding: return prg == 1 ? step.count : 0;
    case step_kind::prg_banks: return prg * prg_bank_size;
    case step_kind::chr_banks: return chr * chr_bank_size;
    case step_kind::paired_prg_banks: return 2 * prg * prg_bank_size;
    }
    return 0;
}

constexpr std::uint32_t layout_size(fam_layout layout, unsigned prg, unsigned chr) {
    std::uint32_t total = 0;
    for (const fam_step& step : steps_of(layout)) total += step_size(step, prg, chr);
    return total;
}

// The sizes the format defines.
static_assert(layout_size(1, 1, 1) == 41759 && layout_size(1, 2, 1) == 41759);
// No PRG bank means no padding either, as that step wants exactly one: 269 + 530 + 8192 = 8991.
static_assert(layout_size(1, 0, 1) == 8991);
static_assert(layout_size(2, 2, 2) == 49951);
static_assert(layout_size(3, 2, 4) == 66335);
// 269 + 262144, the head with its zeros and then eight bank pairs; this layout has no CHR part.
static_assert(layout_size(4, 8, 0) == 262413);
static_assert(layout_size(5, 16, 0) == 524557);

// Performs one step at the destination's current position and stops at the first failed copy,
// passing its result up. Bank counts come from source_header, so check_source_image must have run
// for this same image.
copy_result write_step(const fam_step& step, byte_file& source, byte_file& destination,
                       transfer_buffer& buffer) {
    const image_header& h = source_header;
    switch (step.kind) {
    case step_kind::constant:
        return destination.write(step.bytes.data(), step.bytes.size()) ? copy_result::ok
                                                                         : copy_result::destination_failed;
    case step_kind::zeros: return write_fill(destination, 0x00, step.count, buffer);
    case step_kind::fill: return write_fill(destination, fam_fill_byte, step.count, buffer);
    case step_kind::single_prg_padding:
        return prg_bank_count(h) == 1 ? write_fill(destination, 0x00, step.count, buffer) : copy_result::ok;
    case step_kind::prg_banks:
        for (unsigned i = 0; i < prg_bank_count(h); ++i) {
            const copy_result r = copy_prg_bank(source, destination, i, buffer);
            if (r != copy_result::ok) return r;
        }
        return copy_result::ok;
    case step_kind::chr_banks:
        for (unsigned j = 0; j < chr_bank_count(h); ++j) {
            const copy_result r = copy_chr_bank(source, destination, h, j, buffer);
            if (r != copy_result::ok) return r;
        }
        return copy_result::ok;
    case step_kind::paired_prg_banks: {
        // Needs at least one PRG bank, because the subtraction is unsigned. classify_source gives
        // the paired layouts to images of 8 or 16 banks, so last is 7 or 15 here.
        const unsigned last = prg_bank_count(h) - 1;
        for (unsigned i = 0; i <= last; ++i) {
            copy_result r = copy_prg_bank(source, destination, i, buffer);
            // Bank i is followed by the last bank, so the order runs 0, 7, 1, 7 and on to 7, 7 for
            // eight banks.
            if (r == copy_result::ok) r = copy_prg_bank(source, destination, last, buffer);
            if (r != copy_result::ok) return r;
        }
        return copy_result::ok;
    }
    }
    return copy_result::ok;
}

// An empty layout would give ok with nothing written, so the caller has to refuse it beforehand.
copy_result write_layout(fam_layout layout, byte_file& source, byte_file& destination,
                         transfer_buffer& buffer) {
    for (const fam_step& step : steps_of(layout)) {
        const copy_result r = write_step(step, source, destination, buffer);
        if (r != copy_result::ok) return r;
    }
    return copy_result::ok;
}

}  // namespace

std::uint32_t fam_layout_size(fam_layout layout, unsigned prg_count, unsigned chr_count) {
    return layout_size(layout, prg_count, chr_count);
}

// Every way out waits for Enter, so the messages stay readable before the editor redraws its
// screen.
int write_fam_image(const image_name& image) {
    transfer_buffer buffer;
    output_name output;

    show_header_screen(image.shown.data());
    if (!derive_output_name(image, ".FAM", output)) {
        wait_for_enter();
        return 0;
    }
    print(destination_text, output.shown.data());

    byte_file source;
    // A failed open doesn't return here: the check below gets its own chance at the file, and the
    // is_open test then leads to the refusal message and a result of 0.
    if (!open_source(image, source)) {
        report_error(cannot_open_source_text);
        wait_for_enter();
    }
    // Opens the image a second time by itself and fills source_header, which the length check and
    // write_step both rely on.
    const fam_layout layout = check_source_image(image);
    if (steps_of(layout).empty() || !source.is_open()) {
        print(cannot_convert_text);
        wait_for_enter();
        return 0;
    }
    // Has to come before the destination is opened, because mode "w+b" empties an existing file,
    // and that could be the source itself.
    if (!outputs_may_be_written(image, source, &output, 1)) {
        wait_for_enter();
        return 0;
    }

    byte_file destination;
    if (!destination.open(output.path.data(), "w+b")) {
        report_error(cannot_open_destination_text);
        source.close();
        wait_for_enter();
        return -1;
    }
    const copy_result written = write_layout(layout, source, destination, buffer);
    if (written != copy_result::ok) {
        report_copy_failure(written);
        destination.close();  // already failed; the report above says why
        source.close();
        wait_for_enter();
        return -1;
    }
    // Buffered bytes may fail to reach the disk as late as this close, so success is announced
    // after it.
    if (!close_output(destination)) {
        source.close();
        wait_for_enter();
        return -1;
    }
    source.close();
    print(converted_text);
    wait_for_enter();
    return 0;
}

}  // namespace tolvane
