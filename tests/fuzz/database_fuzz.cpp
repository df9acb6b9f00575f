// Arbitrary bytes as a header database, read as a file through expat: no crash and no leak,
// whatever the XML; a database read gives records that each say an NES 2.0 header (records it
// cannot say are skipped), and looking any image up in it is safe.
//
// Input: the file's bytes.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "files/file_descriptor.hpp"
#include "files/header_database.hpp"
#include "ines/header_encoding.hpp"

namespace {

using namespace tolvane;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A file in memory, opened by its name as any database is.
    const file_descriptor file(memfd_create("database", MFD_CLOEXEC));
    check(file.is_open());
    std::size_t written = 0;
    while (written < size) {
        const ssize_t got = write(file.get(), data + written, size - written);
        check(got > 0);
        written += static_cast<std::size_t>(got);
    }
    const database_load loaded = load_database("/proc/self/fd/" + std::to_string(file.get()));
    if (loaded.outcome != database_outcome::ok) return 0;
    image_keys keys;
    for (const header_record& record : loaded.database.records()) {
        check(encode_nes2(record.cart).header.has_value());
        keys.after_header = record.rom.sha1;
        keys.prg = record.prg.sha1;
        keys.chr = record.chr.present ? std::optional<sha1_value>(record.chr.sha1) : std::nullopt;
        const database_match match = match_image(loaded.database, keys);
        check(match.outcome != match_outcome::not_found);
    }
    return 0;
}
