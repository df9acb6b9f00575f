#pragma once

// An XML file the user supplies (the header database, a DAT), read with expat, loaded on first
// use: a regular file only, never blocking on a FIFO, mapped (or read whole) and given to the
// parser in one call. No external
// DTD or entity is ever fetched: the parser is given no handler for them.

#include <functional>
#include <string>

#include "files/expat_library.hpp"

namespace tolvane {

enum class xml_outcome {
    ok,
    cannot_open,   // the system's error says why; a folder is EISDIR
    not_regular,   // a FIFO, a device or a socket: never opened
    cannot_read,
    malformed,     // not well-formed XML: line, column and the parser's words say where
    unavailable,   // libexpat cannot be loaded
};

struct xml_read {
    xml_outcome outcome = xml_outcome::ok;
    int error = 0;
    unsigned long line = 0;  // malformed: 1-based
    unsigned long column = 0;
    std::string message;
};

// Sets the handlers (and their user data) on the parser made for the file, before its first byte.
using xml_setup = std::function<void(const expat_api& api, XML_Parser parser)>;

// Reads the file at path through a parser that setup readies. A handler that stops the parser
// (XML_StopParser) makes the read malformed at the place it stopped, with the parser's words;
// the handler keeps its own.
xml_read read_xml_file(const std::string& path, const xml_setup& setup);

}  // namespace tolvane
