#pragma once

// libspng, loaded when the first picture is written rather than at every start: linked in, it
// and the zlib it needs cost each start of the program about 0.2 ms, for the one subcommand
// (and the one key) that writes a PNG.

#include <libdeflate.h>
#include <spng.h>

namespace tolvane {

// The soname the header below describes, for a message when it cannot be loaded.
inline constexpr const char* png_library_name = "libspng.so.0";

// The functions found by name in the loaded library.
struct png_api {
    decltype(&::spng_ctx_new) ctx_new;
    decltype(&::spng_ctx_free) ctx_free;
    decltype(&::spng_set_png_stream) set_png_stream;
    decltype(&::spng_set_ihdr) set_ihdr;
    decltype(&::spng_set_plte) set_plte;
    decltype(&::spng_set_option) set_option;
    decltype(&::spng_encode_image) encode_image;
    decltype(&::spng_encode_row) encode_row;
};

// Loads the library on the first call; null when it, or any name in it, is missing.
const png_api* png_library();

// libdeflate, which the checksums load too, for a picture compressed whole: its level 1 does
// the work of zlib's more than twice as fast, and a little smaller.
struct deflate_api {
    decltype(&::libdeflate_alloc_compressor) alloc_compressor;
    decltype(&::libdeflate_free_compressor) free_compressor;
    decltype(&::libdeflate_zlib_compress) zlib_compress;
    decltype(&::libdeflate_zlib_compress_bound) zlib_compress_bound;
    decltype(&::libdeflate_crc32) crc32;
};

// Loads it on the first call; null when it, or any name in it, is missing.
const deflate_api* deflate_library();

}  // namespace tolvane
