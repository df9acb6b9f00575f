#include "convert/bank_copy.hpp"

#include "console/console.hpp"

namespace tolvane {

namespace {

constexpr const char* cannot_read_text = "\nCan't read source file";
constexpr const char* cannot_write_text = "\nCan't write destination file";
constexpr const char* source_ended_text =
    "\nSource file ended early: it is shorter than its header claims.";

copy_result copy_bytes(byte_file& source, byte_file& destination, std::uint32_t offset,
                       std::size_t size, transfer_buffer& buffer) {
    const std::size_t got = source.read_at(offset, buffer.data(), size);
    if (got < size) return source.read_failed() ? copy_result::source_failed : copy_result::source_short;
    if (!destination.write(buffer.data(), size)) return copy_result::destination_failed;
    return copy_result::ok;
}

}  // namespace

copy_result copy_prg_bank(byte_file& source, byte_file& destination, unsigned bank,
                          transfer_buffer& buffer) {
    return copy_bytes(source, destination, prg_bank_offset(bank), prg_bank_size, buffer);
}

copy_result copy_chr_bank(byte_file& source, byte_file& destination, const image_header& h,
                          unsigned bank, transfer_buffer& buffer) {
    return copy_bytes(source, destination, chr_bank_offset(h, bank), chr_bank_size, buffer);
}

copy_result write_fill(byte_file& destination, std::uint8_t value, std::size_t count,
                       transfer_buffer& buffer) {
    buffer.fill(value);
    while (count > 0) {
        const std::size_t part = count < buffer.size() ? count : buffer.size();
        if (!destination.write(buffer.data(), part)) return copy_result::destination_failed;
        count -= part;
    }
    return copy_result::ok;
}

void report_copy_failure(copy_result result) {
    switch (result) {
    case copy_result::ok: return;
    case copy_result::source_short: print_line(source_ended_text); return;
    case copy_result::source_failed: report_error(cannot_read_text); return;
    case copy_result::destination_failed: report_error(cannot_write_text); return;
    }
}

bool close_output(byte_file& destination) {
    if (destination.close()) return true;
    report_error(cannot_write_text);
    return false;
}

}  // namespace tolvane
