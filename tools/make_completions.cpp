// Writes the shells' completion scripts into FOLDER: tolvane (bash), _tolvane (zsh) and
// tolvane.fish, each from the program's table of its command line. Run by the build.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/texts/messages.hpp"
#include "build_output.hpp"
#include "completion_scripts.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "%s\n", tolvane::text::completions_usage);
        return 2;
    }
    const std::string folder = argv[1];
    const std::pair<const char*, std::string> scripts[] = {
        {"tolvane", tolvane::bash_completion()},
        {"_tolvane", tolvane::zsh_completion()},
        {"tolvane.fish", tolvane::fish_completion()},
    };
    for (const auto& [name, text] : scripts) {
        const std::string path = folder + "/" + name;
        if (!tolvane::write_whole(path, text)) {
            std::fprintf(stderr, tolvane::text::completions_cannot_write, path.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
