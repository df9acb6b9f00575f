#pragma once

// An XML file the user supplies (the header database, a DAT), read with expat, loaded on first
// use: a regular file only, never blocking on a FIFO, mapped (or read whole) and given to the
// parser in one call. No external
// DTD or entity is ever fetched: the parser is given no handler for them.

#include <functional>
#include <string>
#include <string_view>

#include "files/expat_library.hpp"
#include "files/xml_outcome.hpp"

namespace tolvane {

struct xml_read {
    xml_outcome outcome = xml_outcome::ok;
    int error = 0;
    unsigned long line = 0;  // malformed: 1-based
    unsigned long column = 0;
    std::string message;
};

// Sets the handlers (and their user data) on the parser made for the file, before its first byte.
using xml_setup = std::function<void(const expat_api& api, XML_Parser parser)>;

// Sees the file's bytes once they are read, before the parser does: false when they need no
// parse (the reader has what they hold already: the database's cache).
using xml_before_parse = std::function<bool(std::string_view bytes)>;

// Reads the file at path through a parser that setup readies. A handler that stops the parser
// (XML_StopParser) makes the read malformed at the place it stopped, with the parser's words;
// the handler keeps its own. before_parse, when given, sees the bytes first and may skip the
// parse, which leaves the read ok.
xml_read read_xml_file(const std::string& path, const xml_setup& setup, const xml_before_parse& before_parse = {});

// A read's outcome and error into a load's (the database's, a DAT's), and for a malformed file
// where it went wrong: where the reader's own handlers stopped it (their words already in the
// load), else the parser's place and words. True when the file was read whole.
template <typename Load>
bool read_into(const xml_read& read, bool stopped, unsigned long stop_line, unsigned long stop_column, Load& out) {
    out.outcome = read.outcome;
    out.error = read.error;
    if (read.outcome != xml_outcome::malformed) return read.outcome == xml_outcome::ok;
    if (stopped) {
        out.line = stop_line;
        out.column = stop_column;
    } else {
        out.line = read.line;
        out.column = read.column;
        out.message = read.message;
    }
    return false;
}

}  // namespace tolvane
