#include "files/png_library.hpp"

#include <dlfcn.h>

#include "files/loaded_library.hpp"

namespace tolvane {

namespace {

bool load(png_api& api) {
    // The library stays loaded for the rest of the run.
    void* library = dlopen(png_library_name, RTLD_NOW | RTLD_LOCAL);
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
    void* library = dlopen(deflate_library_name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    return find_symbol(library, "libdeflate_alloc_compressor", api.alloc_compressor) &&
           find_symbol(library, "libdeflate_free_compressor", api.free_compressor) &&
           find_symbol(library, "libdeflate_zlib_compress", api.zlib_compress) &&
           find_symbol(library, "libdeflate_zlib_compress_bound", api.zlib_compress_bound) &&
           find_symbol(library, "libdeflate_crc32", api.crc32);
}

}  // namespace

const deflate_api* deflate_library() {
    static deflate_api api{};
    static const bool loaded = load(api);
    return loaded ? &api : nullptr;
}

const png_api* png_library() {
    static png_api api{};
    static const bool loaded = load(api);
    return loaded ? &api : nullptr;
}

}  // namespace tolvane
