#pragma once

// OpenSSL's libcrypto (SHA-1, through EVP) and libdeflate (CRC32), loaded when the first
// checksum is asked for rather than at every start: linked in, they cost each start of the
// program about 120 KB of memory and 0.1 ms (a conversion of a small image takes about 1 ms),
// and shared they cost 1.2 ms a start; only tolvane info needs them.

#include <libdeflate.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace tolvane {

// The functions found by name in the loaded libraries.
struct checksum_api {
    decltype(&::EVP_MD_CTX_new) md_ctx_new;
    decltype(&::EVP_MD_CTX_free) md_ctx_free;
    const EVP_MD* sha1;  // fetched once, for every digest of the run
    decltype(&::EVP_DigestInit_ex) digest_init;
    decltype(&::EVP_DigestUpdate) digest_update;
    decltype(&::EVP_DigestFinal_ex) digest_final;
    decltype(&::EVP_MD_CTX_copy_ex) md_ctx_copy;  // a digest of a range that others continue
    decltype(&::libdeflate_crc32) crc32;
};

// Loads both libraries on the first call, once for the run and for every thread; null when
// either, or any name in it, is missing. OpenSSL's configuration file is never read: it could
// only choose other providers, and reading it was a good part of a start.
const checksum_api* checksum_libraries();

}  // namespace tolvane
