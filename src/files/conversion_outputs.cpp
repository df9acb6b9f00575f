#include "files/conversion_outputs.hpp"

#include <cstring>

#include "files/file_sink.hpp"

namespace tolvane {

namespace {

write_outcome outcome_of(write_status status) {
    switch (status) {
    case write_status::ok: return write_outcome::ok;
    case write_status::source_short: return write_outcome::source_short;
    case write_status::source_failed: return write_outcome::source_failed;
    case write_status::destination_failed: return write_outcome::destination_failed;
    }
    return write_outcome::destination_failed;
}

// Begins a new file of outputs, lets write describe it into the file (its runs copied from
// source_fd) and finishes it.
template <typename Write>
write_result write_output(int source_fd, const file_name& output, output_set& outputs, Write write) {
    int destination = -1;
    const write_result begun = outputs.begin_file(output.path.data(), destination);
    if (begun.outcome != write_outcome::ok) return begun;
    file_sink sink(source_fd, destination);
    write_status status = write(sink);
    if (status == write_status::ok) status = sink.finish();
    if (status != write_status::ok) return {outcome_of(status), sink.error()};
    return outputs.finish_file();
}

}  // namespace

bool derive_output_name(const file_name& image, const char* ext, file_name& output, const name_limits& limits) {
    output.shown = image.shown;
    if (!replace_extension(output.shown, ext)) return false;
    const std::size_t shown_length = std::strlen(output.shown.data());
    if (shown_length > limits.path || shown_length - entry_start(output.shown.data()) > limits.entry) return false;
    // The folder as the image was found, not as the upper-case name would find it again: with
    // both Roms/ and roms/ on the disk, an output of roms/game.nes goes into roms/.
    const std::size_t folder_length = entry_start(image.path.data());
    const char* entry = output.shown.data() + entry_start(output.shown.data());
    if (folder_length + std::strlen(entry) > limits.path) return false;
    output.path.fill('\0');
    std::memcpy(output.path.data(), image.path.data(), folder_length);
    std::strcpy(output.path.data() + folder_length, entry);
    resolve_entry_case(output.path);
    return true;
}

bool output_is_source(const file_name& image, const file_name& output) {
    return same_file(image.path.data(), output.path.data());
}

write_result write_fam_file(const opened_image& source, fam_layout layout, const file_name& output,
                            output_set& outputs) {
    return write_output(source.file.get(), output, outputs,
                        [&](output_sink& sink) { return write_fam(layout, source.header, sink); });
}

write_result write_fam_to(const opened_image& source, fam_layout layout, int fd) {
    file_sink sink(source.file.get(), fd);
    write_status status = write_fam(layout, source.header, sink);
    if (status == write_status::ok) status = sink.finish();
    if (status != write_status::ok) return {outcome_of(status), sink.error()};
    return {};
}

write_result write_pasofami_file(const opened_image& source, pasofami_part part, const file_name& output,
                                 output_set& outputs) {
    return write_output(source.file.get(), output, outputs,
                        [&](output_sink& sink) { return write_pasofami_part(part, source.header, sink); });
}

write_result write_bytes_file(std::span<const std::span<const std::uint8_t>> parts, const file_name& output,
                              output_set& outputs) {
    constexpr int no_source = -1;  // every byte is in parts
    return write_output(no_source, output, outputs, [&](output_sink& sink) {
        for (const std::span<const std::uint8_t> part : parts) {
            const write_status r = sink.put(part);
            if (r != write_status::ok) return r;
        }
        return write_status::ok;
    });
}

}  // namespace tolvane
