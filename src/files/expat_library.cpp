#include "files/expat_library.hpp"

#include <dlfcn.h>

namespace tolvane {

namespace {

template <typename T>
bool find(void* library, const char* name, T& where) {
    where = reinterpret_cast<T>(dlsym(library, name));
    return where != nullptr;
}

bool load(expat_api& api) {
    // It stays loaded for the rest of the run.
    void* library = dlopen(expat_soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    return find(library, "XML_ParserCreate", api.parser_create) && find(library, "XML_ParserFree", api.parser_free) &&
           find(library, "XML_SetUserData", api.set_user_data) &&
           find(library, "XML_SetElementHandler", api.set_element_handler) &&
           find(library, "XML_SetCommentHandler", api.set_comment_handler) && find(library, "XML_Parse", api.parse) &&
           find(library, "XML_StopParser", api.stop_parser) && find(library, "XML_GetErrorCode", api.error_code) &&
           find(library, "XML_ErrorString", api.error_string) &&
           find(library, "XML_GetCurrentLineNumber", api.line_number) &&
           find(library, "XML_GetCurrentColumnNumber", api.column_number);
}

}  // namespace

const expat_api* expat_library() {
    static expat_api api{};
    static const bool loaded = load(api);
    return loaded ? &api : nullptr;
}

}  // namespace tolvane
