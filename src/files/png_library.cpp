#include "files/png_library.hpp"

#include "base/loaded_library.hpp"

namespace tolvane {

namespace {

bool load(png_api& api) {
    // The library stays loaded for the rest of the run.
    void* library = open_library(png_library_name);
    if (library == nullptr) return false;
    return find_symbol(library, "spng_ctx_new", api.ctx_new) && find_symbol(library, "spng_ctx_free", api.ctx_free) &&
           find_symbol(library, "spng_set_png_stream", api.set_png_stream) &&
           find_symbol(library, "spng_set_ihdr", api.set_ihdr) && find_symbol(library, "spng_set_plte", api.set_plte) &&
           find_symbol(library, "spng_set_option", api.set_option) &&
           find_symbol(library, "spng_encode_image", api.encode_image) &&
           find_symbol(library, "spng_encode_row", api.encode_row);
}

constexpr const char* deflate_library_name = "libdeflate.so.0";

bool load(deflate_api& api) {
    void* library = open_library(deflate_library_name);
    if (library == nullptr) return false;
    return find_symbol(library, "libdeflate_alloc_compressor", api.alloc_compressor) &&
           find_symbol(library, "libdeflate_free_compressor", api.free_compressor) &&
           find_symbol(library, "libdeflate_zlib_compress", api.zlib_compress) &&
           find_symbol(library, "libdeflate_zlib_compress_bound", api.zlib_compress_bound) &&
           find_symbol(library, "libdeflate_crc32", api.crc32);
}

}  // namespace

const png_api* png_library() { return loaded_once<png_api, load>(); }

const deflate_api* deflate_library() { return loaded_once<deflate_api, load>(); }

}  // namespace tolvane
