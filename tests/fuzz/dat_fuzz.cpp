// Arbitrary bytes as a DAT, read as a file through expat: no crash and no leak, whatever the
// XML; every rom read has a checksum, a name within the limit, and is found again by its own keys.
//
// Input: the file's bytes.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/dat_file.hpp"
#include "files/file_descriptor.hpp"

namespace {

using namespace tolvane;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const file_descriptor file(memfd_create("dat", MFD_CLOEXEC));
    check(file.is_open());
    std::size_t written = 0;
    while (written < size) {
        const ssize_t got = write(file.get(), data + written, size - written);
        check(got > 0);
        written += static_cast<std::size_t>(got);
    }
    const dat_load loaded = load_dat("/proc/self/fd/" + std::to_string(file.get()));
    if (loaded.outcome != dat_outcome::ok) return 0;
    const dat_file& dat = loaded.dat;
    for (std::size_t i = 0; i < dat.roms().size(); ++i) {
        const dat_rom& rom = dat.rom(i);
        check(rom.sha1.has_value() || rom.crc32.has_value());
        check(!rom.name.empty() && rom.name.size() <= dat_name_limit && rom.game.size() <= dat_name_limit);
        check(!rom.header || has_magic(*rom.header));
        const std::vector<std::size_t> found = roms_with(dat, rom.sha1.value_or(sha1_value{}), rom.crc32.value_or(0), rom.size);
        check(std::find(found.begin(), found.end(), i) != found.end());
    }
    return 0;
}
