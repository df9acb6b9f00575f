#include "files/checksum_libraries.hpp"

#include <dlfcn.h>

#include "files/loaded_library.hpp"

namespace tolvane {

namespace {

// The sonames whose interfaces the headers above describe.
constexpr const char* libcrypto_name = "libcrypto.so.3";
constexpr const char* libdeflate_name = "libdeflate.so.0";

bool load(checksum_api& api) {
    // Both stay loaded for the rest of the run.
    void* crypto = dlopen(libcrypto_name, RTLD_NOW | RTLD_LOCAL);
    void* deflate = dlopen(libdeflate_name, RTLD_NOW | RTLD_LOCAL);
    if (crypto == nullptr || deflate == nullptr) return false;
    return find_symbol(crypto, "SHA1_Init", api.sha1_init) && find_symbol(crypto, "SHA1_Update", api.sha1_update) &&
           find_symbol(crypto, "SHA1_Final", api.sha1_final) && find_symbol(deflate, "libdeflate_crc32", api.crc32);
}

}  // namespace

const checksum_api* checksum_libraries() {
    static checksum_api api{};
    static const bool loaded = load(api);
    return loaded ? &api : nullptr;
}

}  // namespace tolvane
