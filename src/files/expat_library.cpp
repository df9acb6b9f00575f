#include "files/expat_library.hpp"

#include "base/loaded_library.hpp"

namespace tolvane {

namespace {

bool load(expat_api& api) {
    // It stays loaded for the rest of the run.
    void* library = open_library(expat_soname);
    if (library == nullptr) return false;
    return find_symbol(library, "XML_ParserCreate", api.parser_create) && find_symbol(library, "XML_ParserFree", api.parser_free) &&
           find_symbol(library, "XML_SetUserData", api.set_user_data) &&
           find_symbol(library, "XML_SetElementHandler", api.set_element_handler) &&
           find_symbol(library, "XML_SetCommentHandler", api.set_comment_handler) &&
           find_symbol(library, "XML_SetCharacterDataHandler", api.set_character_data_handler) &&
           find_symbol(library, "XML_Parse", api.parse) &&
           find_symbol(library, "XML_StopParser", api.stop_parser) && find_symbol(library, "XML_GetErrorCode", api.error_code) &&
           find_symbol(library, "XML_ErrorString", api.error_string) &&
           find_symbol(library, "XML_GetCurrentLineNumber", api.line_number) &&
           find_symbol(library, "XML_GetCurrentColumnNumber", api.column_number);
}

}  // namespace

const expat_api* expat_library() { return loaded_once<expat_api, load>(); }

}  // namespace tolvane
