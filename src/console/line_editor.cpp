#include "console/line_editor.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// libedit's readline interface; the header needs stdio first.
#include <editline/readline.h>

namespace tolvane {

namespace {

// A name may hold spaces and brackets: the whole line is one word.
constexpr const char* word_breaks = "\n";

// Every entry of the folder named in text that begins with the rest of text, ignoring case;
// folders end in '/'.
std::vector<std::string> matching_names(const std::string& text) {
    const std::size_t slash = text.rfind('/');
    const std::string typed_folder = slash == std::string::npos ? "" : text.substr(0, slash + 1);
    const std::string start = slash == std::string::npos ? text : text.substr(slash + 1);

    name_field folder{};
    if (!typed_folder.empty()) resolve_name_case(typed_folder.c_str(), folder);
    if (!typed_folder.empty() && folder[0] == '\0') return {};
    const std::string prefix = folder.data();

    std::vector<std::string> names;
    const directory dir(prefix.empty() ? "." : prefix.c_str());
    if (dir.get() == nullptr) return names;
    while (const dirent* entry = readdir(dir.get())) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (name[0] == '.' && (start.empty() || start[0] != '.')) continue;
        if (!starts_with_ignoring_case(name, start)) continue;
        std::string full = prefix + name;
        struct stat info;
        if (stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) full += '/';
        names.push_back(std::move(full));
    }
    std::sort(names.begin(), names.end(), before_ignoring_case);
    return names;
}

// Longest prefix all names share ignoring case, spelled as in the first.
std::string common_prefix(const std::vector<std::string>& names) {
    std::size_t length = names.front().size();
    for (const std::string& name : names) {
        std::size_t i = 0;
        while (i < length && i < name.size() && lower_ascii(name[i]) == lower_ascii(names.front()[i])) ++i;
        length = i;
    }
    return names.front().substr(0, length);
}

char* copy_for_libedit(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The completion list in readline's form: the replacement text, then each choice, then null.
// libedit frees it.
char** complete_name(const char*, int, int) {
    rl_attempted_completion_over = 1;  // no completion of its own when ours finds nothing
    const std::string line(rl_line_buffer, static_cast<std::size_t>(rl_point));
    const std::vector<std::string> names = matching_names(line);
    if (names.empty()) return nullptr;
    const std::size_t count = names.size() == 1 ? 1 : names.size() + 1;
    char** list = static_cast<char**>(std::calloc(count + 1, sizeof(char*)));
    if (list == nullptr) return nullptr;
    if (names.size() == 1) {
        list[0] = copy_for_libedit(names.front());
    } else {
        list[0] = copy_for_libedit(common_prefix(names));
        for (std::size_t i = 0; i < names.size(); ++i) list[i + 1] = copy_for_libedit(names[i]);
    }
    return list;
}

void set_up_once() {
    static bool done = false;
    if (done) return;
    done = true;
    rl_catch_signals = 0;  // the terminal guard handles every signal
    rl_readline_name = "tolvane";
    rl_instream = stdin;
    rl_outstream = stdout;
    rl_initialize();
    rl_basic_word_break_characters = word_breaks;
    rl_completer_word_break_characters = const_cast<char*>(word_breaks);
    rl_attempted_completion_function = complete_name;
    rl_completion_append_character = '\0';
}

}  // namespace

bool line_editing_available() {
    const char* term = std::getenv("TERM");
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && term != nullptr &&
           *term != '\0' && std::strcmp(term, "dumb") != 0;
}

edited_line edit_line(const char* prompt, name_field& field) {
    set_up_once();
    const std::unique_ptr<char, decltype(&std::free)> line(readline(prompt), &std::free);
    if (!line) return edited_line::end_of_input;
    if (line.get()[0] != '\0') add_history(line.get());
    if (!copy_name(field, line.get())) return edited_line::too_long;
    return edited_line::ok;
}

}  // namespace tolvane
