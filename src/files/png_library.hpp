#pragma once

// libspng, loaded when the first picture is written rather than at every start: linked in, it
// and the zlib it needs cost each start of the program about 0.2 ms, for the one subcommand
// (and the one key) that writes a PNG.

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

}  // namespace tolvane
