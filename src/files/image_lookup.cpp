#include "files/image_lookup.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace tolvane {

namespace {

// The ranges asked of the checksummer, in this order.
enum range_index : std::size_t { rom_data_range, prg_range, chr_range, after_header_range, whole_range, range_count };

}  // namespace

image_digests digest_image(checksummer& sums, int fd, std::uint64_t size, const header_facts* facts) {
    image_digests d;
    std::array<byte_range, range_count> ranges{};
    if (facts != nullptr) {
        ranges[rom_data_range] = rom_data_area(*facts);
        ranges[prg_range] = facts->prg_area;
        ranges[chr_range] = facts->chr_area;
        ranges[after_header_range] = to_end_of_file(header_size);
    } else {
        ranges[after_header_range] = to_end_of_file(0);
    }
    ranges[whole_range] = to_end_of_file(0);
    if (lseek(fd, 0, SEEK_SET) != 0) {
        d.outcome = checksum_outcome::cannot_read;
        d.error = errno;
        return d;
    }
    // A headerless file asks for one range only: the whole file, in the after-header place.
    const std::span<const byte_range> asked =
        facts != nullptr ? std::span<const byte_range>(ranges) : std::span<const byte_range>(&ranges[after_header_range], 1);
    const ranges_result r = sums.checksum(fd, asked, size);
    d.outcome = r.outcome;
    d.error = r.error;
    d.bytes_read = r.bytes_read;
    if (r.outcome != checksum_outcome::ok) return d;
    d.file_crc32 = r.file_crc32;
    if (facts == nullptr) {
        d.after_header = r.ranges[0];
        d.whole = r.ranges[0];
        return d;
    }
    d.rom_data = r.ranges[rom_data_range];
    d.prg = r.ranges[prg_range];
    d.chr = r.ranges[chr_range];
    d.after_header = r.ranges[after_header_range];
    d.whole = r.ranges[whole_range];
    return d;
}

image_lookup look_up_image(const header_database& db, checksummer& sums, int fd, std::uint64_t size,
                           const header_facts* facts) {
    return look_up_image([&db] { return &db; }, sums, fd, size, facts);
}

image_lookup look_up_image(const database_source& source, checksummer& sums, int fd, std::uint64_t size,
                           const header_facts* facts) {
    image_lookup found;
    if (lseek(fd, 0, SEEK_SET) != 0) {
        found.outcome = checksum_outcome::cannot_read;
        found.error = errno;
        return found;
    }
    image_keys& k = found.keys;
    // The PRG ROM right after the header (no trainer) starts where everything after the header
    // does: its SHA-1 comes from that running digest at the PRG's end, at no cost.
    const bool prg_follows_header = facts != nullptr && facts->prg_area.offset == header_size;
    const std::array<byte_range, 3> first = {
        to_end_of_file(facts != nullptr ? header_size : 0),
        facts != nullptr ? byte_range{header_size, facts->claimed_length - header_size} : byte_range{0, 0},
        prg_follows_header ? facts->prg_area : byte_range{0, 0},
    };
    const std::size_t asked = facts == nullptr ? 1 : prg_follows_header ? 3 : 2;
    const ranges_result r = sums.checksum(fd, std::span(first.data(), asked), size, false);
    found.outcome = r.outcome;
    found.error = r.error;
    found.bytes_read = r.bytes_read;
    if (r.outcome != checksum_outcome::ok) return found;
    k.headerless = facts == nullptr;
    k.after_header = r.ranges[0].sha1;
    k.after_header_size = facts == nullptr ? r.bytes_read : r.bytes_read > header_size ? r.bytes_read - header_size : 0;
    if (facts != nullptr && r.bytes_read > facts->claimed_length && r.ranges[1].complete) {
        k.cut_to_claimed = r.ranges[1].sha1;
        k.claimed_size = facts->claimed_length - header_size;
    }
    const header_database* database = source();
    if (database == nullptr) return found;
    const header_database& db = *database;
    found.match = match_image(db, k);
    if (found.match.outcome != match_outcome::not_found || facts == nullptr) return found;

    // Only now the PRG and CHR ROM, for the last key; the CHR only where some record has this
    // PRG, as no other can be found by the two.
    if (prg_follows_header) {
        if (!r.ranges[2].complete || !db.has_prg(r.ranges[2].sha1)) return found;
        const ranges_result c = sums.checksum_again(fd, std::span(&facts->chr_area, 1), size, false);
        found.outcome = c.outcome;
        found.error = c.error;
        if (c.outcome != checksum_outcome::ok || !c.ranges[0].complete) return found;
        k.prg = r.ranges[2].sha1;
        k.chr = c.ranges[0].sha1;
    } else {
        const std::array<byte_range, 2> parts = {facts->prg_area, facts->chr_area};
        const ranges_result p = sums.checksum_again(fd, parts, size, false);
        found.outcome = p.outcome;
        found.error = p.error;
        if (p.outcome != checksum_outcome::ok) return found;
        if (!p.ranges[0].complete || !p.ranges[1].complete) return found;
        k.prg = p.ranges[0].sha1;
        k.chr = p.ranges[1].sha1;
    }
    k.chr_end = facts->chr_area.end();
    found.match = match_image(db, k);
    return found;
}

}  // namespace tolvane
