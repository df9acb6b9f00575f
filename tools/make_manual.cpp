// Writes the manual page OUT from the hand-written page IN, its SYNOPSIS, OPTIONS and the
// subcommands' headings filled in from the program's table of its command line. Run by the build.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/texts/messages.hpp"
#include "build_output.hpp"
#include "manual_sections.hpp"

namespace {

// The whole of the file at path, or nullopt with errno.
std::optional<std::string> read_whole(const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return std::nullopt;
    std::string text;
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    const bool failed = std::ferror(file) != 0;
    const int saved = errno;
    std::fclose(file);
    errno = saved;
    if (failed) return std::nullopt;
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "%s\n", tolvane::text::manual_usage);
        return 2;
    }
    const std::optional<std::string> page = read_whole(argv[1]);
    if (!page) {
        std::fprintf(stderr, tolvane::text::manual_cannot_read, argv[1], std::strerror(errno));
        return 1;
    }
    std::string unknown;
    const std::optional<std::string> filled = tolvane::filled_manual(*page, unknown);
    if (!filled) {
        std::fprintf(stderr, tolvane::text::manual_unknown_placeholder, argv[1], unknown.c_str());
        return 1;
    }
    if (!tolvane::write_whole(argv[2], *filled)) {
        std::fprintf(stderr, tolvane::text::manual_cannot_write, argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
