#pragma once

// OpenSSL's libcrypto (SHA-1) and libdeflate (CRC32), loaded when the first
// checksum is asked for rather than at every start: linked in, they cost each start of the
// program about 120 KB of memory and 0.1 ms (a conversion of a small image takes about 1 ms),
// and shared they cost 1.2 ms a start; only tolvane info needs them.

#include <cstddef>

#include <libdeflate.h>
// SHA-1 through libcrypto's own functions for it rather than EVP: they need neither a provider
// nor OpenSSL's configuration file, which EVP loads on its first use (about half a millisecond
// at every start), and a running digest is a plain value, copied to finish a range. OpenSSL 3
// calls them deprecated; libcrypto.so.3, the one soname loaded, has them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace tolvane {

// The functions found by name in the loaded libraries.
struct checksum_api {
    int (*sha1_init)(SHA_CTX*);
    int (*sha1_update)(SHA_CTX*, const void*, std::size_t);
    int (*sha1_final)(unsigned char*, SHA_CTX*);
    decltype(&::libdeflate_crc32) crc32;
};

// Loads both libraries on the first call, once for the run and for every thread; null when
// either, or any name in it, is missing.
const checksum_api* checksum_libraries();

}  // namespace tolvane
