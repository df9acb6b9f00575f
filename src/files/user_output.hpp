#pragma once

// An output the user names (-o of chr, to-nes, fam and pasofami): where it is written. Never a
// link itself: a symbolic link is followed to the file it names, which is replaced (or created)
// in its own folder, as fix does for the file of a headerless image; anything but a regular file
// or nothing at the end of the links refuses the output. "-" is standard output.

#include <string>

namespace tolvane {

enum class user_output_kind {
    file,             // path: the regular file to replace, or the name to create
    standard_output,  // "-"
    folder,           // refused: a folder, or a link to one
    not_regular,      // refused: a FIFO, a device or a socket, or a link to one
    cannot_resolve,   // refused: the links cannot be followed (a loop); error says why
};

struct user_output {
    user_output_kind kind = user_output_kind::file;
    int error = 0;     // cannot_resolve: the system's reason
    std::string path;  // file: where the output goes, every link followed
};

// What named means as an output, looked at now, before anything is created.
user_output resolve_user_output(const std::string& named);

}  // namespace tolvane
