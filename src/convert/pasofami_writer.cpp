/*
 * Splits an image into a 71-byte descriptor, a file of its PRG banks and, when it has video banks,
 * a file of its CHR banks. write_pasofami_set derives the three names, has the disk header read
 * into source_header, makes the refusal checks and then writes the files in that order, stopping
 * at the first failure. build_prm_descriptor works from a header alone, while write_banks serves
 * both bank files through a copy function passed to it. The header must be read before the bank
 * counts are used.
 */
#include "convert/pasofami_writer.hpp"

#include <cstring>
#include <string_view>

#include "console/console.hpp"
#include "convert/bank_copy.hpp"
#include "convert/conversion_texts.hpp"
#include "editor/screens.hpp"

namespace tolvane {

namespace {

// Descriptor fields: offset, then the text of a small and of a large image.
struct prm_field {
    std::size_t offset;
    std::string_view small;
    std::string_view large;
};
// The fields adjoin, each offset being the previous one plus its text length: 1 + 4 = 5, 5 + 11 =
// 16, up to 27 + 4 = 31, where the trailer starts. Both texts of a field need the same length, or
// bytes are left 0 or the next field is overrun.
constexpr std::array<prm_field, 6> prm_fields = {{
    {1, "    ", "TT C"},
    {5, "           ", "           "},
    {16, "S", " "},
    {17, " ", "M"},
    {18, "         ", "         "},
    {27, "S022", "X022"},
}};
constexpr std::size_t prm_trailer_offset = 31;
// 3 + 34 + 2 + 1 = 40 characters, counting each escape as one.
constexpr std::string_view prm_trailer{"A\r\n1234567890123456789012345678901234\r\n\x1A", 40};
static_assert(prm_trailer.size() == 40);
static_assert(prm_trailer_offset + prm_trailer.size() == prm_size);

constexpr char prm_set_mirroring = 'H';
constexpr char prm_clear_mirroring = 'V';
constexpr unsigned largest_small_prg_count = 2;
constexpr unsigned largest_small_chr_count = 4;

constexpr const char* destination_text = "\nDestination filename:   %s | .PRG | .CHR\n";
constexpr const char* cannot_write_text = "\nCan't write destination file";

// Indexes output_extensions and the derived names alike, so the orders must match. chr_output
// stays last because its value doubles as the number of outputs without a CHR file.
enum output_index : std::size_t { prm_output, prg_output, chr_output, output_count };
constexpr std::array<const char*, output_count> output_extensions = {".PRM", ".PRG", ".CHR"};

bool write_descriptor(const output_name& name) {
    const prm_descriptor descriptor = build_prm_descriptor(source_header);
    byte_file file;
    if (!file.open(name.path.data(), "w+b")) {
        report_error(cannot_open_destination_text);
        return false;
    }
    if (!file.write(descriptor.data(), descriptor.size())) {
        report_error(cannot_write_text);
        return false;
    }
    return close_output(file);
}

// Copies count banks into a new file; copy is copy_prg_bank or copy_chr_bank.
template <typename Copy>
bool write_banks(const output_name& name, unsigned count, Copy copy, transfer_buffer& buffer) {
    byte_file file;
    if (!file.open(name.path.data(), "w+b")) {
        report_error(cannot_open_destination_text);
        return false;
    }
    // With a count of 0 the loop is skipped and the new file stays empty.
    for (unsigned i = 0; i < count; ++i) {
        const copy_result r = copy(file, i, buffer);
        if (r != copy_result::ok) {
            report_copy_failure(r);
            return false;
        }
    }
    return close_output(file);
}

}  // namespace

prm_descriptor build_prm_descriptor(const image_header& h) {
    // One count over its limit is enough: 2 PRG and 4 CHR banks are small, 3 PRG or 5 CHR banks
    // make the image large.
    const bool large = prg_bank_count(h) > largest_small_prg_count ||
                       chr_bank_count(h) > largest_small_chr_count;
    prm_descriptor d{};
    d[0] = static_cast<std::uint8_t>(has_flag(h, flag_vertical_mirroring) ? prm_set_mirroring
                                                                         : prm_clear_mirroring);
    for (const prm_field& field : prm_fields) {
        const std::string_view text = large ? field.large : field.small;
        std::memcpy(d.data() + field.offset, text.data(), text.size());
    }
    std::memcpy(d.data() + prm_trailer_offset, prm_trailer.data(), prm_trailer.size());
    return d;
}

int write_pasofami_set(const image_name& image) {
    transfer_buffer buffer;
    std::array<output_name, output_count> outputs;

    show_header_screen(image.shown.data());
    // All names are settled before any file is created, so a name that is too long refuses the
    // whole set.
    for (std::size_t i = 0; i < output_count; ++i) {
        if (!derive_output_name(image, output_extensions[i], outputs[i])) {
            wait_for_enter();
            return 0;
        }
    }
    print(destination_text, outputs[prm_output].shown.data());
    // Called for its summary and for filling source_header. The verdict is ignored, as it concerns
    // .FAM layouts, which is why the trainer flag gets its own test below.
    check_source_image(image);

    byte_file source;
    if (!open_source(image, source)) {
        report_error(cannot_open_source_text);
        wait_for_enter();
        return -1;
    }
    // Its banks would be copied with the trainer in front and the last bank cut short.
    if (has_flag(source_header, flag_trainer)) {
        print(cannot_convert_text);
        source.close();
        wait_for_enter();
        return 0;
    }
    const bool has_chr = chr_bank_count(source_header) != 0;
    // 3 with CHR banks, otherwise 2: a .CHR file that won't be written need not differ from the
    // source.
    const std::size_t checked = has_chr ? output_count : chr_output;
    if (!outputs_may_be_written(image, source, outputs.data(), checked)) {
        source.close();
        wait_for_enter();
        return 0;
    }

    // These two give the bank copiers the one signature write_banks calls, binding the open source
    // and, for CHR, the header.
    const auto prg = [&](byte_file& to, unsigned i, transfer_buffer& b) {
        return copy_prg_bank(source, to, i, b);
    };
    const auto chr = [&](byte_file& to, unsigned j, transfer_buffer& b) {
        return copy_chr_bank(source, to, source_header, j, b);
    };
    // The && chain keeps the order and skips the remaining files after a failure; files finished
    // by then are not removed here.
    const bool written =
        write_descriptor(outputs[prm_output]) &&
        write_banks(outputs[prg_output], prg_bank_count(source_header), prg, buffer) &&
        (!has_chr || write_banks(outputs[chr_output], chr_bank_count(source_header), chr, buffer));
    source.close();
    if (written) print(converted_text);
    wait_for_enter();
    return written ? 0 : -1;
}

}  // namespace tolvane
