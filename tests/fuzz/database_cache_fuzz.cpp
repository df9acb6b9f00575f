// Arbitrary bytes as the header database's cache: no crash and no leak, whatever the bytes; a
// cache that is taken gives records that each say an NES 2.0 header and are found by their
// keys, and no more described skips than skips. And a database read from XML comes back from
// its cache's bytes unchanged.
//
// Input: a first byte, then the rest. First byte % 3 == 0: the rest is a whole cache file.
// 1: the rest is the content of a cache whose head is sound (its size and CRC32 made right).
// 2: the rest is a database's XML, read, its cache made and read back.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/checksum_libraries.hpp"
#include "files/database_cache.hpp"
#include "files/file_descriptor.hpp"
#include "files/header_database.hpp"

namespace {

using namespace tolvane;

void check(bool condition) {
    if (!condition) std::abort();
}

const sha1_value source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

void check_sound(const database_load& load) {
    check(load.outcome == database_outcome::ok);
    check(load.first_skipped.size() <= skipped_described && load.first_skipped.size() <= load.skipped);
    image_keys keys;
    for (const header_record& record : load.database.records()) {
        check(is_kept_record(record));
        keys.after_header = record.rom.sha1;
        keys.prg = record.prg.sha1;
        keys.chr = record.chr.present ? std::optional<sha1_value>(record.chr.sha1) : std::nullopt;
        check(match_image(load.database, keys).outcome != match_outcome::not_found);
    }
}

void put(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The cache's bytes with content in place of an empty load's: the head's last fields are the
// content's size (8 bytes) and CRC32 (4).
std::vector<std::uint8_t> with_content(std::span<const std::uint8_t> content) {
    const database_load empty;
    std::vector<std::uint8_t> made = database_cache_bytes(empty, source, "");
    const std::size_t empty_content = 4 + 8 + 1 + 8;  // no path, none skipped, none described, no record
    const std::size_t head = made.size() - empty_content;
    made.resize(head);
    made.insert(made.end(), content.begin(), content.end());
    put(made, head - 12, content.size(), 8);
    const checksum_api* api = checksum_libraries();
    check(api != nullptr);
    put(made, head - 4, api->crc32(0, content.data(), content.size()), 4);
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        if (const std::optional<database_load> load = database_from_cache_bytes(rest, source)) check_sound(*load);
        break;
    case 1:
        if (const std::optional<database_load> load = database_from_cache_bytes(with_content(rest), source)) {
            check_sound(*load);
        }
        break;
    default: {
        const file_descriptor file(memfd_create("database", MFD_CLOEXEC));
        check(file.is_open());
        check(write_all(file.get(), rest));
        const database_load parsed = load_database("/proc/self/fd/" + std::to_string(file.get()));
        if (parsed.outcome != database_outcome::ok) break;
        const std::vector<std::uint8_t> cached = database_cache_bytes(parsed, source, "/db.xml");
        const std::optional<database_load> back = database_from_cache_bytes(cached, source);
        check(back.has_value());
        check_sound(*back);
        // Made again from what came back, the cache is the same bytes: nothing was lost.
        check(database_cache_bytes(*back, source, "/db.xml") == cached);
        break;
    }
    }
    return 0;
}
