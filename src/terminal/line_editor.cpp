#include "terminal/line_editor.hpp"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.hpp"

#include "terminal/libedit.hpp"

namespace tolvane {

namespace {

// A name may hold spaces and brackets: the whole line is one word.
constexpr const char* word_breaks = "\n";

// Quoted insert turns the terminal's signals off for the next key, so that Ctrl-C after Ctrl-V,
// Ctrl-Space or Insert would be taken as a character: these keys do nothing here.
constexpr std::array<const char*, 3> unbound_keys = {
    "bind ^V ed-unassigned",
    "bind ^@ ed-unassigned",
    "bind ^[[2~ ed-unassigned",
};

// Where the choices for a completion come from, where the keys come from and how names are
// shown; set for each edit_line.
completion_source current_choices = nullptr;
const line_input* current_input = nullptr;
render_mode current_mode = render_mode::ascii;

char* copy_for_libedit(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The completion list in readline's form: the replacement text, then each choice, then null.
// libedit frees it. It prints the choices as they are, so they are given as shown: no control
// byte of a name reaches the terminal. The replacement goes into the line, which libedit shows
// with its own notation for control characters.
char** complete_name(const char*, int, int) {
    const libedit_api& el = *libedit();
    *el.rl_attempted_completion_over = 1;  // no completion of its own when ours finds nothing
    const std::string line(*el.rl_line_buffer, static_cast<std::size_t>(*el.rl_point));
    if (current_choices == nullptr) return nullptr;
    const completion found = current_choices(line);
    if (found.replacement.empty() && found.choices.empty()) return nullptr;
    char** list = static_cast<char**>(std::calloc(found.choices.size() + 2, sizeof(char*)));
    if (list == nullptr) return nullptr;
    list[0] = copy_for_libedit(found.replacement);
    for (std::size_t i = 0; i < found.choices.size(); ++i) {
        list[i + 1] = copy_for_libedit(shown_text(found.choices[i], current_mode));
    }
    return list;
}

// The keys libedit edits with, each given to it in the one form it surely binds, whatever the
// terminal sent; any other sequence (a function key, a key with a modifier) is dropped whole, so
// that none of its bytes lands in the line.
struct editing_key {
    std::uint8_t code;
    const char* sequence;
};
constexpr std::array<editing_key, 7> editing_keys = {{
    {scan::left, "\x1b[D"},
    {scan::right, "\x1b[C"},
    {scan::up, "\x1b[A"},
    {scan::down, "\x1b[B"},
    {scan::home, "\x1b[H"},
    {scan::end, "\x1b[F"},
    {scan::del, "\x1b[3~"},
}};

// The keys that go to libedit after an Esc, as Alt with them: a word back, forward and deleted
// (b, f, d, in either case), and the word before deleted (Backspace as DEL or Ctrl-H). libedit
// binds other Alt keys too, some to modes of its own (Alt-x: its command prompt), which a name
// prompt has no use for.
constexpr std::string_view alt_keys_for_editor = "bfdBFD\x7f\x08";

bool is_alt_key(const typed_key& k) {
    if (k.bytes.size() != 2 || k.bytes[0] != static_cast<char>(escape_byte)) return false;
    return k.pressed == extended_key(scan::unassigned) && alt_keys_for_editor.find(k.bytes[1]) != std::string_view::npos;
}

// What the editor is given for a key: its own bytes, the one form of an editing key, or nothing.
std::string bytes_for_editor(const typed_key& k) {
    if (!k.pressed.extended) return k.bytes;
    for (const editing_key& e : editing_keys) {
        if (e.code == k.pressed.code) return e.sequence;
    }
    if (is_alt_key(k)) return k.bytes;
    return "";
}

// The bytes for the editor, a key at a time, with one byte of look-ahead put back.
constexpr int end_of_keys = -1;
constexpr int screen_changed = -2;

class byte_reader {
public:
    int next() {
        if (have_back_) {
            have_back_ = false;
            return back_;
        }
        while (pending_.empty()) {
            const typed_key k = current_input->next_key();
            if (k.what == typed_key::kind::end) return end_of_keys;
            if (k.what == typed_key::kind::screen_changed) return screen_changed;
            pending_ = bytes_for_editor(k);
        }
        const auto byte = static_cast<unsigned char>(pending_.front());
        pending_.erase(0, 1);
        return byte;
    }
    void put_back(int byte) {
        back_ = byte;
        have_back_ = true;
    }
    void clear() {
        have_back_ = false;
        pending_.clear();
    }

private:
    int back_ = 0;
    bool have_back_ = false;
    std::string pending_;
};

byte_reader reader;

// The bytes after a UTF-8 lead byte, as one code point; -1 for a sequence that is not valid,
// which is dropped as libedit drops one.
int rest_of_character(int lead) {
    int more = 0;
    int code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        code = lead & 0x07;
    } else {
        return -1;
    }
    for (int i = 0; i < more; ++i) {
        const int byte = reader.next();
        if (byte < 0 || (byte & 0xC0) != 0x80) {
            reader.put_back(byte);
            return -1;
        }
        code = (code << 6) | (byte & 0x3F);
    }
    return code;
}

void redraw_line() {
    current_input->redraw();
    libedit()->rl_resize_terminal();
    libedit()->rl_forced_update_display();
}

// libedit's source of characters: ours, so that the keys come through the console's buffer,
// input left non-blocking is waited for, and the screen is drawn again when it changes. It gives
// libedit whole characters.
int read_character(FILE*) {
    for (;;) {
        const int byte = reader.next();
        if (byte == screen_changed) {
            redraw_line();
            continue;
        }
        if (byte < 0) return -1;
        if (const int signal_number = signal_of_key(static_cast<unsigned char>(byte))) {
            raise(signal_number);
            continue;
        }
        if (current_mode != render_mode::utf8 || byte < 0x80) return byte;
        const int code = rest_of_character(byte);
        if (code >= 0) return code;
    }
}

void set_up_once() {
    static bool done = false;
    if (done) return;
    done = true;
    const libedit_api& el = *libedit();
    *el.rl_catch_signals = 0;  // the terminal guard handles every signal
    *el.rl_readline_name = "tolvane";
    *el.rl_instream = stdin;
    *el.rl_outstream = stdout;
    *el.rl_getc_function = read_character;  // before rl_initialize, which takes it over
    el.rl_initialize();
    for (const char* binding : unbound_keys) el.rl_parse_and_bind(binding);
    *el.rl_basic_word_break_characters = word_breaks;
    *el.rl_completer_word_break_characters = const_cast<char*>(word_breaks);
    *el.rl_attempted_completion_function = complete_name;
    *el.rl_completion_append_character = '\0';
}

}  // namespace

bool line_editor_loaded() { return libedit() != nullptr; }

edited_line edit_line(const char* prompt, std::string& line, std::size_t longest, completion_source choices,
                      const line_input& input, render_mode mode) {
    current_choices = choices;
    current_input = &input;
    current_mode = mode;
    reader.clear();
    set_up_once();
    line_editor_started();
    const std::unique_ptr<char, decltype(&std::free)> typed(libedit()->readline(prompt), &std::free);
    line_editor_ended();
    if (!typed) return edited_line::end_of_input;
    if (typed.get()[0] != '\0') libedit()->add_history(typed.get());
    if (std::strlen(typed.get()) > longest) return edited_line::too_long;
    line = typed.get();
    return edited_line::ok;
}

}  // namespace tolvane
