// Arbitrary journal lines through the parser undo reads them with: no crash, and every line it
// takes is an entry whose own line, written again, is read back as the same entry. A crafted
// journal can name only files whose new bytes begin with the magic, by names without a NUL,
// and keep a rewritten file's old content only under another name in its folder.
//
// Input: the text of a journal after its version line, lines separated by '\n'.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/journal.hpp"

namespace {

using namespace tolvane;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        journal_entry entry;
        if (parse_journal_line(text.substr(start, end - start), entry)) {
            // A rename writes no header, a strip takes an image's off; every other entry leaves an image.
            if (entry.change == journal_change::stripped) {
                check(has_magic(entry.old_header) && !has_magic(entry.new_header) && entry.size >= header_size);
            } else {
                check(entry.change == journal_change::renamed || has_magic(entry.new_header));
            }
            check(entry.path.find('\0') == std::string::npos && entry.kept.find('\0') == std::string::npos &&
                  entry.from.find('\0') == std::string::npos);
            if (entry.change != journal_change::header) {
                // The kept file, or the name a rename gives back: another name in the same folder.
                const std::string& other = keeps_old_file(entry) ? entry.kept : entry.from;
                const std::size_t folder = entry.path.rfind('/') + 1;
                check(other != entry.path && other.rfind('/') + 1 == folder &&
                      other.compare(0, folder, entry.path, 0, folder) == 0);
            }
            std::string line = journal_line(entry);
            check(!line.empty() && line.back() == '\n');
            line.pop_back();
            journal_entry again;
            check(parse_journal_line(line, again));
            check(journal_line(again) == journal_line(entry));
        }
        start = end + 1;
    }
    return 0;
}
