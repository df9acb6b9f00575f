/*
 * Opens shared libraries and finds their symbols through dlopen and dlsym.
 */
#include "base/loaded_library.hpp"

#include <dlfcn.h>

namespace tolvane {

void* open_library(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

// Null is glibc's RTLD_DEFAULT, with which dlsym would search the global scope.
void* symbol_address(void* library, const char* name) { return library == nullptr ? nullptr : dlsym(library, name); }

}  // namespace tolvane
