#include "files/checksum_libraries.hpp"

#include "base/loaded_library.hpp"

namespace tolvane {

namespace {

// The sonames whose interfaces the headers above describe.
constexpr const char* libcrypto_name = "libcrypto.so.3";
constexpr const char* libdeflate_name = "libdeflate.so.0";

bool load(checksum_api& api) {
    // Both stay loaded for the rest of the run.
    void* crypto = open_library(libcrypto_name);
    void* deflate = open_library(libdeflate_name);
    if (crypto == nullptr || deflate == nullptr) return false;
    return find_symbol(crypto, "SHA1_Init", api.sha1_init) && find_symbol(crypto, "SHA1_Update", api.sha1_update) &&
           find_symbol(crypto, "SHA1_Final", api.sha1_final) && find_symbol(deflate, "libdeflate_crc32", api.crc32);
}

}  // namespace

const checksum_api* checksum_libraries() { return loaded_once<checksum_api, load>(); }

}  // namespace tolvane
