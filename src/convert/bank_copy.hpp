#pragma once

// The copy steps both writers share: banks read from the source at their absolute offsets and
// written through the destination's buffered stream.

#include <array>
#include <cstdint>

#include "header/byte_file.hpp"
#include "header/image_header.hpp"

namespace tolvane {

using transfer_buffer = std::array<std::uint8_t, prg_bank_size>;

enum class copy_result { ok, source_short, source_failed, destination_failed };

copy_result copy_prg_bank(byte_file& source, byte_file& destination, unsigned bank,
                          transfer_buffer& buffer);
copy_result copy_chr_bank(byte_file& source, byte_file& destination, const image_header& h,
                          unsigned bank, transfer_buffer& buffer);

// count bytes of one value, through the same buffer and stream.
copy_result write_fill(byte_file& destination, std::uint8_t value, std::size_t count,
                       transfer_buffer& buffer);

// Says what went wrong; nothing for ok.
void report_copy_failure(copy_result result);

// Closes a finished output, reporting a failed close (data that never reached the disk).
bool close_output(byte_file& destination);

}  // namespace tolvane
