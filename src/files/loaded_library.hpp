#pragma once

// The libraries the file layer loads on first use (libcrypto, libdeflate, libspng, expat): a
// function found by name in one of them.

#include <dlfcn.h>

namespace tolvane {

// Sets where to the symbol name of library; false when it has none.
template <typename T>
bool find_symbol(void* library, const char* name, T& where) {
    where = reinterpret_cast<T>(dlsym(library, name));
    return where != nullptr;
}

}  // namespace tolvane
