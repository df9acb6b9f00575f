#pragma once

// The libraries loaded on first use rather than linked (libedit, libcrypto, libdeflate, libspng,
// expat): each is opened by its soname once, kept for the rest of the run, and its functions
// found by name. Below both the file and the terminal layer, which each load some.

namespace tolvane {

// The library of that soname, loaded now; nullptr when it cannot be. It stays loaded: what is
// found in it is used until the program ends.
void* open_library(const char* soname);

// The address of the symbol name in library, or nullptr when it has none.
void* symbol_address(void* library, const char* name);

// Sets where to the symbol name of library; false when it has none.
template <typename T>
bool find_symbol(void* library, const char* name, T& where) {
    where = reinterpret_cast<T>(symbol_address(library, name));
    return where != nullptr;
}

// The table of functions Api of a library, filled by load on the first call and kept: the same
// table every later call, or nullptr every time when the library or one of its functions is
// missing.
template <typename Api, bool (*load)(Api&)>
const Api* loaded_once() {
    static Api api{};
    static const bool loaded = load(api);
    return loaded ? &api : nullptr;
}

}  // namespace tolvane
