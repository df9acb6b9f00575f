/*
 * Describes each FAM disk image layout as a table of steps and drives sizing, writing and reading
 * from those same tables. Going out, classify_source picks a layout from the decoded header and
 * write_fam runs its steps into the sink, copying banks from the source image. Coming back,
 * read_fam tries the layouts in turn with the bank counts they allow, and fam_reader checks the
 * fixed bytes while collecting the bank ranges. The two directions agree only while step_size,
 * write_step and read_step give a step the same length, since the reader finds every part by
 * adding up the sizes before it.
 */
#include "ines/fam.hpp"

#include <algorithm>
#include <array>
#include <span>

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

// A new kind needs a case in step_size, write_step and read_step alike. Without one, the fallbacks
// would count it as 0 bytes, write nothing and report ok, and fail the read.
enum class step_kind {
    constant,           // the constant block
    zeros,              // count x 00
    fill,               // count x fam_fill_byte
    single_prg_padding, // count x 00, only when the image has exactly one PRG bank
    prg_banks,          // PRG banks 0 to count-1
    chr_banks,          // CHR banks 0 to count-1
    paired_prg_banks,   // each PRG bank, then the last one
};

// Only constant uses bytes; zeros, fill and single_prg_padding use count. The bank kinds leave
// both empty, because their length depends on the image's bank counts.
struct fam_step {
    step_kind kind;
    // A view, not a copy: the block must have static storage, as the arrays above do, for the
    // layout tables to be constants.
    block bytes = {};
    std::uint32_t count = 0;
};

constexpr fam_step put(block bytes) { return {step_kind::constant, bytes, 0}; }
constexpr fam_step zeros(std::uint32_t count) { return {step_kind::zeros, {}, count}; }
constexpr fam_step fill(std::uint32_t count) { return {step_kind::fill, {}, count}; }
// The padding is one PRG bank long, so a one-bank image fills the same space as a two-bank one:
// both come to 41759 bytes in layout 1.
constexpr fam_step pad_single_prg() { return {step_kind::single_prg_padding, {}, prg_bank_size}; }
constexpr fam_step prg_banks() { return {step_kind::prg_banks}; }
constexpr fam_step chr_banks() { return {step_kind::chr_banks}; }
constexpr fam_step paired_prg_banks() { return {step_kind::paired_prg_banks}; }

// Every layout begins with its 32-byte head and 237 x 00, so the data starts at offset 269.
constexpr std::array<fam_step, 8> fam_layout_1 = {
    put(fam_prg_head_small), zeros(237), pad_single_prg(), prg_banks(),
    put(fam_chr_head_1),     zeros(258), fill(256),        chr_banks(),
};
// In layouts 1 to 3, CHR data starts 530 bytes after PRG ends: 16 + 258 + 256 in layout 1, 54 +
// 220 + 2 + 30 + 2 + 222 here. The second bank list starts 32 bytes after the first, so each fill
// must shrink as its list grows, as in layout 3.
constexpr std::array<fam_step, 10> fam_layout_2 = {
    put(fam_prg_head_small), zeros(237),  prg_banks(), put(fam_chr_head_2), zeros(220),
    put(fam_bank_list_2),    fill(30),    put(fam_bank_list_2), fill(222), chr_banks(),
};
constexpr std::array<fam_step, 10> fam_layout_3 = {
    put(fam_prg_head_small), zeros(237),  prg_banks(), put(fam_chr_head_4), zeros(220),
    put(fam_bank_list_4),    fill(28),    put(fam_bank_list_4), fill(220), chr_banks(),
};
constexpr std::array<fam_step, 3> fam_layout_4 = {put(fam_prg_head_128k), zeros(237), paired_prg_banks()};
constexpr std::array<fam_step, 3> fam_layout_5 = {put(fam_prg_head_256k), zeros(237), paired_prg_banks()};

// Indexed by the enum's number less one, so the order here must follow the numbering of
// fam_layout.
constexpr std::array<std::span<const fam_step>, 5> fam_layouts = {
    fam_layout_1, fam_layout_2, fam_layout_3, fam_layout_4, fam_layout_5,
};

constexpr std::span<const fam_step> steps_of(fam_layout layout) {
    const auto number = static_cast<std::size_t>(layout);
    // A value outside 1 to 5 gets no steps, which makes its size 0 and its output empty.
    if (number < 1 || number > fam_layouts.size()) return {};
    return fam_layouts[number - 1];
}

// The bytes a step takes in the file for these bank counts. fam_reader advances by this amount, so
// it must equal what write_step puts out for a header with the same counts.
constexpr std::uint32_t step_size(const fam_step& step, unsigned prg, unsigned chr) {
    switch (step.kind) {
    case step_kind::constant: return static_cast<std::uint32_t>(step.bytes.size());
    case step_kind::zeros:
    case step_kind::fill: return step.count;
    case step_kind::single_prg_padding: return prg == 1 ? step.count : 0;
    case step_kind::prg_banks: return prg * prg_bank_size;
    case step_kind::chr_banks: return chr * chr_bank_size;
    // Each bank is followed by a copy of the last one, hence twice the PRG size: 8 banks take 16
    // slots of 16384 bytes, 262144 in all.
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
static_assert(layout_size(fam_layout::layout_1, 1, 1) == 41759 && layout_size(fam_layout::layout_1, 2, 1) == 41759);
static_assert(layout_size(fam_layout::layout_1, 0, 1) == 8991);
// 269 bytes of head, 32768 of PRG, 530 up to the CHR data and 16384 of CHR.
static_assert(layout_size(fam_layout::layout_2, 2, 2) == 49951);
static_assert(layout_size(fam_layout::layout_3, 2, 4) == 66335);
static_assert(layout_size(fam_layout::layout_4, 8, 0) == 262413);
// 269 bytes of head and 32 slots of 16384 bytes.
static_assert(layout_size(fam_layout::layout_5, 16, 0) == 524557);

// The images each layout takes: up to two PRG banks with 1, 2 or 4 CHR banks, or mapper 2 with
// 8 or 16 PRG banks and no CHR.

struct small_layout {
    unsigned chr_count;
    fam_layout layout;
};
constexpr std::array<small_layout, 3> small_layouts = {{
    {1, fam_layout::layout_1}, {2, fam_layout::layout_2}, {4, fam_layout::layout_3},
}};

struct switched_layout {
    unsigned prg_count;
    fam_layout layout;
};
constexpr std::array<switched_layout, 2> switched_layouts = {{
    {8, fam_layout::layout_4}, {16, fam_layout::layout_5},
}};
constexpr unsigned switched_layout_mapper = 2;
constexpr unsigned small_layout_mapper = 0;

// Bank counts and offsets come from h, so h must be an image that the layout takes; nothing here
// checks it.
write_status write_step(const fam_step& step, const image_header& h, output_sink& out) {
    switch (step.kind) {
    case step_kind::constant: return out.put(step.bytes);
    case step_kind::zeros: return out.fill(0x00, step.count);
    case step_kind::fill: return out.fill(fam_fill_byte, step.count);
    case step_kind::single_prg_padding:
        // A skipped padding still reports ok, so that write_fam goes on to the next step.
        return prg_bank_count(h) == 1 ? out.fill(0x00, step.count) : write_status::ok;
    case step_kind::prg_banks: return out.copy(prg_bank_offset(0), prg_size(h));
    case step_kind::chr_banks: return out.copy(chr_bank_offset(h, 0), chr_size(h));
    case step_kind::paired_prg_banks: {
        // Unsigned, so the image must have at least one PRG bank, or this wraps around.
        // classify_source gives the paired layouts only to images with 8 or 16.
        const unsigned last = prg_bank_count(h) - 1;
        // With 8 banks the order is 0, 7, 1, 7 and so on up to 7, 7: the final pass writes the
        // last bank twice.
        for (unsigned i = 0; i <= last; ++i) {
            write_status r = out.copy(prg_bank_offset(i), prg_bank_size);
            if (r == write_status::ok) r = out.copy(prg_bank_offset(last), prg_bank_size);
            if (r != write_status::ok) return r;
        }
        return write_status::ok;
    }
    }
    return write_status::ok;
}

// Reading a file back, step by step: the constant blocks and fills must be there byte for byte.
// The file is as long as the layout with these bank counts: every part lies inside it.
class fam_reader {
public:
    fam_reader(std::span<const std::uint8_t> file, unsigned prg, unsigned chr) : file_(file), prg_(prg), chr_(chr) {}

    // Stops at the first step that does not match, leaving out partly filled; read_as therefore
    // passes a scratch object.
    bool read(std::span<const fam_step> steps, fam_contents& out) {
        for (const fam_step& step : steps) {
            if (!read_step(step, out)) return false;
            // Moves on only after the step has been read, since part() measures its offsets from
            // the start of the current step.
            at_ += step_size(step, prg_, chr_);
        }
        return true;
    }

private:
    // subspan does not check its range: the length comparison in read_as is what keeps each part
    // inside the file.
    std::span<const std::uint8_t> part(std::uint32_t offset, std::uint32_t size) const {
        return file_.subspan(at_ + offset, size);
    }
    bool all_are(std::uint32_t size, std::uint8_t value) const {
        const std::span<const std::uint8_t> run = part(0, size);
        return std::all_of(run.begin(), run.end(), [value](std::uint8_t b) { return b == value; });
    }

    bool read_step(const fam_step& step, fam_contents& out) {
        switch (step.kind) {
        case step_kind::constant: return std::ranges::equal(part(0, static_cast<std::uint32_t>(step.bytes.size())), step.bytes);
        case step_kind::zeros: return all_are(step.count, 0x00);
        case step_kind::fill: return all_are(step.count, fam_fill_byte);
        case step_kind::single_prg_padding:
            // With two banks this step takes no bytes and matches at once, in line with its
            // step_size of 0.
            out.padded_single_prg = prg_ == 1;
            return prg_ != 1 || all_are(step.count, 0x00);
        case step_kind::prg_banks:
            for (unsigned i = 0; i < prg_; ++i) out.prg_banks.push_back(part(i * prg_bank_size, prg_bank_size));
            return true;
        case step_kind::chr_banks:
            // CHR is kept as one run with its bank count beside it, while PRG is listed bank by
            // bank.
            out.chr = part(0, chr_ * chr_bank_size);
            out.chr_banks = chr_;
            return true;
        case step_kind::paired_prg_banks: {
            // Each bank, then the last: every second slot holds the last bank.
            const std::span<const std::uint8_t> last = part(2 * (prg_ - 1) * prg_bank_size, prg_bank_size);
            // With 8 banks, slots 0, 2, up to 14 are the banks, and slots 1, 3, up to 15 must each
            // equal slot 14. One differing byte rejects the file.
            for (unsigned i = 0; i < prg_; ++i) {
                out.prg_banks.push_back(part(2 * i * prg_bank_size, prg_bank_size));
                if (!std::ranges::equal(part((2 * i + 1) * prg_bank_size, prg_bank_size), last)) return false;
            }
            return true;
        }
        }
        return false;
    }

    std::span<const std::uint8_t> file_;
    unsigned prg_;
    unsigned chr_;
    // Where the current step starts in the file.
    std::size_t at_ = 0;
};

// The file as layout with these bank counts, if it is one.
bool read_as(fam_layout layout, unsigned prg, unsigned chr, unsigned mapper, std::span<const std::uint8_t> file,
             fam_contents& out) {
    // Must come before any reading, as the reader relies on it for its bounds. A matching size
    // does not settle the layout: 49951 bytes is both layout 2 with 2 PRG and 2 CHR banks and
    // layout 3 with 1 PRG and 4 CHR banks, so the constant blocks have to decide.
    if (layout_size(layout, prg, chr) != file.size()) return false;
    fam_contents contents;
    contents.layout = layout;
    // The mapper is not read from the file's bytes; it follows from the kind of layout being
    // tried.
    contents.mapper = mapper;
    fam_reader reader(file, prg, chr);
    if (!reader.read(steps_of(layout), contents)) return false;
    // Assigned only on a full match, so a failed attempt leaves nothing behind for the next one.
    out = std::move(contents);
    return true;
}

}  // namespace

// Chooses by bank counts, and by mapper only for the larger images. No layout has a step for a
// trainer, so an image with one gets none.
fam_layout classify_source(const header_facts& f) {
    if (f.cart.trainer || f.bank_fit != bank_count_fit::fits) return fam_layout::none;
    if (f.prg.banks <= largest_small_prg_count) {
        for (const small_layout& s : small_layouts) {
            if (f.chr.banks == s.chr_count) return s.layout;
        }
        return fam_layout::none;
    }
    for (const switched_layout& s : switched_layouts) {
        // All three must hold: 8 PRG banks without CHR give layout 4 on mapper 2, but none on
        // mapper 0.
        if (f.prg.banks == s.prg_count && f.chr.banks == 0 && f.cart.mapper == switched_layout_mapper) return s.layout;
    }
    return fam_layout::none;
}

std::uint32_t fam_layout_size(fam_layout layout, unsigned prg_count, unsigned chr_count) {
    return layout_size(layout, prg_count, chr_count);
}

// Ends at the first step that fails and returns its status; the steps before it have already gone
// to the sink. A layout without steps writes nothing and returns ok.
write_status write_fam(fam_layout layout, const image_header& h, output_sink& out) {
    for (const fam_step& step : steps_of(layout)) {
        const write_status r = write_step(step, h, out);
        if (r != write_status::ok) return r;
    }
    return write_status::ok;
}

fam_contents read_fam(std::span<const std::uint8_t> file) {
    fam_contents contents;
    // The images each layout takes, as classify_source sorts them; with one PRG bank first, so
    // that layout 1's padding reads as the padding it is.
    for (const small_layout& s : small_layouts) {
        // A 41759-byte file fits layout 1 with either count. If the first 16384 bytes after offset
        // 269 are all zero, it reads as one padded bank; otherwise that attempt fails and the next
        // takes them as the first of two banks.
        for (unsigned prg = 1; prg <= largest_small_prg_count; ++prg) {
            if (read_as(s.layout, prg, s.chr_count, small_layout_mapper, file, contents)) return contents;
        }
    }
    for (const switched_layout& s : switched_layouts) {
        if (read_as(s.layout, s.prg_count, 0, switched_layout_mapper, file, contents)) return contents;
    }
    // No layout matched: the result is a default fam_contents.
    return {};
}

std::uint32_t largest_fam_size() {
    // Relies on switched_layouts being in rising order of size: its last entry, 16 PRG banks,
    // gives 524557 bytes, well above the 66335 of the largest small layout.
    return layout_size(switched_layouts.back().layout, switched_layouts.back().prg_count, 0);
}

}  // namespace tolvane
