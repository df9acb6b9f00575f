#pragma once

// Expat, the XML parser, loaded when a header database is first read rather than at every start:
// only check, fix and an editor with a database configured need it. It was chosen over pugixml
// for that: pugixml's interface is C++ and cannot be looked up by name, and linked in it made
// every start of the program 0.3 ms slower (its streams pull the C++ runtime's iostreams in).

#include <expat.h>

namespace tolvane {

// The functions found by name in the loaded library.
struct expat_api {
    decltype(&::XML_ParserCreate) parser_create;
    decltype(&::XML_ParserFree) parser_free;
    decltype(&::XML_SetUserData) set_user_data;
    decltype(&::XML_SetElementHandler) set_element_handler;
    decltype(&::XML_SetCommentHandler) set_comment_handler;
    decltype(&::XML_SetCharacterDataHandler) set_character_data_handler;
    decltype(&::XML_Parse) parse;
    decltype(&::XML_StopParser) stop_parser;
    decltype(&::XML_GetErrorCode) error_code;
    decltype(&::XML_ErrorString) error_string;
    decltype(&::XML_GetCurrentLineNumber) line_number;
    decltype(&::XML_GetCurrentColumnNumber) column_number;
};

// Loads libexpat on the first call; null when it, or any name in it, is missing.
const expat_api* expat_library();

// The soname loaded, for a message that names what is missing.
inline constexpr const char* expat_soname = "libexpat.so.1";

}  // namespace tolvane
