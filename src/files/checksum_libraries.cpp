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
    decltype(&::OPENSSL_init_crypto) init = nullptr;
    decltype(&::EVP_MD_fetch) fetch = nullptr;
    if (!find_symbol(crypto, "OPENSSL_init_crypto", init) || !find_symbol(crypto, "EVP_MD_fetch", fetch)) return false;
    // Before any other call, which would read the configuration file.
    if (init(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) != 1) return false;
    // Fetched once: EVP_sha1() would look SHA-1 up again, under a lock, for every file.
    api.sha1 = fetch(nullptr, "SHA1", nullptr);
    if (api.sha1 == nullptr) return false;
    return find_symbol(crypto, "EVP_MD_CTX_new", api.md_ctx_new) && find_symbol(crypto, "EVP_MD_CTX_free", api.md_ctx_free) &&
           find_symbol(crypto, "EVP_DigestInit_ex", api.digest_init) &&
           find_symbol(crypto, "EVP_DigestUpdate", api.digest_update) &&
           find_symbol(crypto, "EVP_DigestFinal_ex", api.digest_final) &&
           find_symbol(crypto, "EVP_MD_CTX_copy_ex", api.md_ctx_copy) && find_symbol(deflate, "libdeflate_crc32", api.crc32);
}

}  // namespace

const checksum_api* checksum_libraries() {
    static checksum_api api{};
    static const bool loaded = load(api);
    return loaded ? &api : nullptr;
}

}  // namespace tolvane
