// Writes the shells' completion scripts into FOLDER: tolvane (bash), _tolvane (zsh) and
// tolvane.fish, each from the program's table of its command line. Run by the build.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/messages.hpp"
#include "completion_scripts.hpp"

namespace {

// Writes text whole into a new file beside path and renames it over path, so that an
// interrupted build never leaves half a script; false, with errno, when it cannot.
bool write_whole(const std::string& path, const std::string& text) {
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int saved = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written) errno = saved;
    if (written && closed && std::rename(partial.c_str(), path.c_str()) == 0) return true;
    const int failure = errno;
    std::remove(partial.c_str());
    errno = failure;
    return false;
}

}  // namespace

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
        if (!write_whole(path, text)) {
            std::fprintf(stderr, tolvane::text::completions_cannot_write, path.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
