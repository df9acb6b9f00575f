#include "files/checksum_libraries.hpp"

#include <dlfcn.h>

namespace tolvane {

namespace {

// The sonames whose interfaces the headers above describe.
constexpr const char* libcrypto_name = "libcrypto.so.3";
constexpr const char* libdeflate_name = "libdeflate.so.0";

template <typename T>
bool find(void* library, const char* name, T& where) {
    where = reinterpret_cast<T>(dlsym(library, name));
    return where != nullptr;
}

bool load(checksum_api& api) {
    // Both stay loaded for the rest of the run.
    void* crypto = dlopen(libcrypto_name, RTLD_NOW | RTLD_LOCAL);
    void* deflate = dlopen(libdeflate_name, RTLD_NOW | RTLD_LOCAL);
    if (crypto == nullptr || deflate == nullptr) return false;
    return find(crypto, "EVP_MD_CTX_new", api.md_ctx_new) && find(crypto, "EVP_MD_CTX_free", api.md_ctx_free) &&
           find(crypto, "EVP_sha1", api.sha1) && find(crypto, "EVP_DigestInit_ex", api.digest_init) &&
           find(crypto, "EVP_DigestUpdate", api.digest_update) &&
           find(crypto, "EVP_DigestFinal_ex", api.digest_final) &&
           find(crypto, "EVP_MD_CTX_copy_ex", api.md_ctx_copy) && find(deflate, "libdeflate_crc32", api.crc32);
}

}  // namespace

const checksum_api* checksum_libraries() {
    static checksum_api api{};
    static const bool loaded = load(api);
    return loaded ? &api : nullptr;
}

}  // namespace tolvane
