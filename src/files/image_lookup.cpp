#include "files/image_lookup.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace tolvane {

namespace {

// The ranges asked of the checksummer, in this order.
enum range_index : std::size_t { rom_data_range, prg_range, chr_range, after_header_range, cut_range, range_count };

}  // namespace

image_digests digest_image(checksummer& sums, int fd, const header_facts* facts) {
    image_digests d;
    std::array<byte_range, range_count> ranges{};
    if (facts != nullptr) {
        ranges[rom_data_range] = rom_data_area(*facts);
        ranges[prg_range] = facts->prg_area;
        ranges[chr_range] = facts->chr_area;
        ranges[after_header_range] = to_end_of_file(header_size);
        ranges[cut_range] = {header_size, facts->claimed_length - header_size};
    } else {
        ranges[after_header_range] = to_end_of_file(0);
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        d.outcome = checksum_outcome::cannot_read;
        d.error = errno;
        return d;
    }
    // A headerless file asks for one range only: the whole file, in the after-header place.
    const std::span<const byte_range> asked =
        facts != nullptr ? std::span<const byte_range>(ranges) : std::span<const byte_range>(&ranges[after_header_range], 1);
    const ranges_result r = sums.checksum(fd, asked);
    d.outcome = r.outcome;
    d.error = r.error;
    if (r.outcome != checksum_outcome::ok) return d;
    d.file_crc32 = r.file_crc32;
    image_keys& k = d.keys;
    if (facts == nullptr) {
        d.after_header = r.ranges[0];
        k.headerless = true;
        k.after_header = d.after_header.sha1;
        k.after_header_crc32 = d.after_header.crc32;
        k.after_header_size = r.bytes_read;
        return d;
    }
    d.rom_data = r.ranges[rom_data_range];
    d.prg = r.ranges[prg_range];
    d.chr = r.ranges[chr_range];
    d.after_header = r.ranges[after_header_range];
    k.after_header = d.after_header.sha1;
    k.after_header_crc32 = d.after_header.crc32;
    k.after_header_size = r.bytes_read > header_size ? r.bytes_read - header_size : 0;
    // Cut to what the header claims: only where the file is longer, else it is the same bytes.
    if (r.bytes_read > facts->claimed_length && r.ranges[cut_range].complete) {
        k.cut_to_claimed = r.ranges[cut_range].sha1;
        k.claimed_size = facts->claimed_length - header_size;
    }
    if (d.prg.complete) k.prg = d.prg.sha1;
    if (d.chr.complete) k.chr = d.chr.sha1;
    k.chr_end = facts->chr_area.end();
    return d;
}

}  // namespace tolvane
