#include "files/png_library.hpp"

#include <dlfcn.h>

namespace tolvane {

namespace {

template <typename T>
bool find(void* library, const char* name, T& where) {
    where = reinterpret_cast<T>(dlsym(library, name));
    return where != nullptr;
}

bool load(png_api& api) {
    // The library stays loaded for the rest of the run.
    void* library = dlopen(png_library_name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    return find(library, "spng_ctx_new", api.ctx_new) && find(library, "spng_ctx_free", api.ctx_free) &&
           find(library, "spng_set_png_stream", api.set_png_stream) && find(library, "spng_set_ihdr", api.set_ihdr) &&
           find(library, "spng_set_plte", api.set_plte) && find(library, "spng_set_option", api.set_option) &&
           find(library, "spng_encode_image", api.encode_image) && find(library, "spng_encode_row", api.encode_row);
}

}  // namespace

const png_api* png_library() {
    static png_api api{};
    static const bool loaded = load(api);
    return loaded ? &api : nullptr;
}

}  // namespace tolvane
