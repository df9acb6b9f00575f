#pragma once

// The only place that changes terminal settings and handles signals. Where the program changed
// them, the settings found at start are put back on every way out: normal exit, end of input,
// every signal whose default action ends the process, and around Ctrl-Z. A program that never
// changed them (a subcommand) never sets them: as a background job it is never stopped for it
// (SIGTTOU), and the modes another program sets meanwhile (less) stay as it set them.

#include <signal.h>

namespace tolvane {

struct terminal_facts {
    bool input_is_terminal = false;
    bool output_is_terminal = false;
    bool error_is_terminal = false;
    bool utf8 = false;           // the locale's character set
    bool escapes = false;        // output is a terminal that takes escape sequences (TERM is not dumb)
    bool error_escapes = false;  // the same for standard error
};

// Saves the settings of standard input and installs the signal handlers; call once at start.
// A signal ignored at start stays ignored.
terminal_facts open_terminal();

// What a signal that ends the program does before it does, after the terminal is restored: it
// runs inside the signal handler, so it must be async-signal-safe.
using signal_cleanup = void (*)();
void set_signal_cleanup(signal_cleanup action);

// No echo and no line buffering from the first key awaited until the next line is read, so
// that keys typed in between are neither echoed nor held for a line; signals (Ctrl-C) stay on.
// Both are cheap to call again.
void enter_key_mode();
void leave_key_mode();

// The line editor sets modes of its own while it reads a line and puts back the ones it found
// when it returns: between the two, they count as the program's, to take back up after Ctrl-Z.
void line_editor_started();
void line_editor_ended();

// Puts the saved settings back while the terminal is in a mode of the program's own (key mode,
// or the line editor's), from the foreground only (a background job leaves the terminal alone);
// modes that another program set (less, reading the program's output) stay. Safe to call more
// than once.
void restore_terminal();

// Whether the program is in the foreground of the terminal standard error is (a job's counter
// is drawn there only then: from the background it would scribble over the shell's line). Asked
// anew at each call: fg and bg move a job between the two.
bool error_in_foreground();

// Lines and columns of the terminal window, 0 when output is not a terminal or the size is
// unknown.
int terminal_rows();
int terminal_columns();

// The signal the terminal sends for byte (the interrupt or quit key, Ctrl-C and Ctrl-\ unless
// stty says otherwise), or 0. A line editor that read such a byte as a character (in a mode
// that turns signals off) raises it, so that the key always does what it says.
int signal_of_key(unsigned char byte);

enum class wait_result { ready, timeout, screen_changed };

// Waits until fd can be read, for timeout_ms or, when negative, for as long as it takes. A change
// of the screen interrupts the wait: the window was resized, or the program came back from a
// stop (Ctrl-Z and fg), when the shell had the screen. Each change is reported once.
wait_result wait_for_input(int fd, int timeout_ms);

// Waits until fd can be written: output left non-blocking by another program may be full.
void wait_for_output(int fd);

}  // namespace tolvane
