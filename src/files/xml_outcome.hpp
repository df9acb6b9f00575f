#pragma once

// What reading an XML file the user supplies came to: the database's and a DAT's outcome alike.

namespace tolvane {

enum class xml_outcome {
    ok,
    cannot_open,   // the system's error says why; a folder is EISDIR
    not_regular,   // a FIFO, a device or a socket: never opened
    cannot_read,
    malformed,     // not well-formed XML, or not what the reader takes: line, column and message say where
    unavailable,   // libexpat cannot be loaded
};

}  // namespace tolvane
