#include "terminal/terminal.hpp"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace tolvane {

namespace {

termios saved_settings;
termios key_settings;  // the settings while a key is awaited
volatile std::sig_atomic_t have_saved_settings = 0;
// Whether the terminal is in a mode of the program's own: key mode, or the line editor's while
// it reads a line. Only then is there anything to put back; modes another program set meanwhile
// (less at the end of the program's pipe) are its business and stay.
volatile std::sig_atomic_t in_key_mode = 0;
volatile std::sig_atomic_t in_line_editor = 0;
volatile std::sig_atomic_t screen_changed = 0;
volatile signal_cleanup cleanup_action = nullptr;
// The signal mask while waiting for input: the one of the program, less the signals that tell
// of a change of the screen, which are blocked everywhere else and so never lost.
sigset_t waiting_mask;

// Every signal whose default action ends the process and that a program may handle, besides
// the real-time ones. SIGXFSZ is not here: the program ignores it, to report a file too large.
constexpr std::array<int, 15> ending_signals = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
    SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSTKFLT, SIGABRT,
};
// Faults of the program itself: after the cleanup the fault comes back when the handler
// returns, to what handled it before (the default core dump, or a sanitizer's report).
constexpr std::array<int, 6> fault_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

struct sigaction previous_actions[NSIG];

void apply(const termios& settings) {
    // Retried: a signal may interrupt it, and a half-restored terminal is what we avoid here.
    while (tcsetattr(STDIN_FILENO, TCSADRAIN, &settings) != 0 && errno == EINTR) {
    }
}

bool in_own_mode() { return have_saved_settings != 0 && (in_key_mode != 0 || in_line_editor != 0); }

// Puts the saved settings back while the terminal is in a mode of the program's own. Only from
// the foreground: in the background (`tolvane info ... &`) the terminal's settings are the
// shell's business, and setting them there would stop the program with SIGTTOU, which stays
// blocked meanwhile in case the shell moves it there in between. Async-signal-safe.
void restore_saved_settings() {
    if (!in_own_mode()) return;
    sigset_t tty_output, before;
    sigemptyset(&tty_output);
    sigaddset(&tty_output, SIGTTOU);
    sigprocmask(SIG_BLOCK, &tty_output, &before);
    if (tcgetpgrp(STDIN_FILENO) == getpgrp()) apply(saved_settings);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void set_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;  // a read interrupted by Ctrl-Z goes on after fg
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

void unblock(int signal_number) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool is_fault(int signal_number) {
    for (const int s : fault_signals) {
        if (s == signal_number) return true;
    }
    return false;
}

// Runs the cleanup and restores the terminal, then lets the signal do what it would have done.
// The cleanup comes first: nothing after it may keep the temporary files from going.
void on_ending_signal(int signal_number, siginfo_t* info, void*) {
    const int saved_errno = errno;
    if (const signal_cleanup action = cleanup_action) action();
    restore_saved_settings();
    sigaction(signal_number, &previous_actions[signal_number], nullptr);
    // A fault the program made comes back by itself; one sent by kill must be sent again.
    if (!is_fault(signal_number) || info->si_code <= 0) {
        unblock(signal_number);
        raise(signal_number);
    }
    errno = saved_errno;
}

// Handles signal_number as an ending signal, unless it is ignored (nohup, or a shell's
// background job): then it stays so.
void handle_ending_signal(int signal_number) {
    struct sigaction& previous = previous_actions[signal_number];
    if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = on_ending_signal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Ctrl-Z: the shell gets its terminal back as it was, and on return the program gets the mode
// it had (key mode, or the line editor's) and draws its screen again.
void on_stop_signal(int) {
    const int saved_errno = errno;
    termios current;
    // Only a mode of the program's own is taken back up: a program that set none (a subcommand)
    // sets none on its return either, which in the background would stop it again.
    const bool own_mode = in_own_mode() && tcgetattr(STDIN_FILENO, &current) == 0;
    restore_saved_settings();
    set_handler(SIGTSTP, SIG_DFL);
    unblock(SIGTSTP);
    raise(SIGTSTP);
    // Running again.
    set_handler(SIGTSTP, on_stop_signal);
    if (own_mode) apply(current);
    screen_changed = 1;
    errno = saved_errno;
}

// A resize, or a return from a stop by any means.
void on_screen_change(int) { screen_changed = 1; }

void restore_at_exit() { restore_terminal(); }

bool term_takes_escapes() {
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

void watch_the_screen() {
    set_handler(SIGWINCH, on_screen_change);
    set_handler(SIGCONT, on_screen_change);
    sigset_t changes;
    sigemptyset(&changes);
    sigaddset(&changes, SIGWINCH);
    sigaddset(&changes, SIGCONT);
    sigprocmask(SIG_BLOCK, &changes, &waiting_mask);
    sigdelset(&waiting_mask, SIGWINCH);
    sigdelset(&waiting_mask, SIGCONT);
}

}  // namespace

terminal_facts open_terminal() {
    terminal_facts facts;
    facts.input_is_terminal = isatty(STDIN_FILENO) == 1;
    facts.output_is_terminal = isatty(STDOUT_FILENO) == 1;
    facts.error_is_terminal = isatty(STDERR_FILENO) == 1;
    facts.escapes = facts.output_is_terminal && term_takes_escapes();
    facts.error_escapes = facts.error_is_terminal && term_takes_escapes();
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        facts.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    }
    sigprocmask(SIG_SETMASK, nullptr, &waiting_mask);
    if (facts.input_is_terminal && tcgetattr(STDIN_FILENO, &saved_settings) == 0) {
        key_settings = saved_settings;
        key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        key_settings.c_cc[VMIN] = 1;
        key_settings.c_cc[VTIME] = 0;
        have_saved_settings = 1;
        set_handler(SIGTSTP, on_stop_signal);
        std::atexit(restore_at_exit);
    }
    // Also without a terminal: the cleanup (temporary files) must run on every way out.
    for (const int s : ending_signals) handle_ending_signal(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) handle_ending_signal(s);
    for (const int s : fault_signals) handle_ending_signal(s);
    if (facts.output_is_terminal) watch_the_screen();
    return facts;
}

void set_signal_cleanup(signal_cleanup action) { cleanup_action = action; }

void enter_key_mode() {
    if (have_saved_settings == 0 || in_key_mode != 0) return;
    in_key_mode = 1;
    apply(key_settings);
}

void leave_key_mode() {
    if (have_saved_settings == 0 || in_key_mode == 0) return;
    in_key_mode = 0;
    apply(saved_settings);
}

void line_editor_started() { in_line_editor = 1; }

void line_editor_ended() { in_line_editor = 0; }

void restore_terminal() {
    restore_saved_settings();
    in_key_mode = 0;
    in_line_editor = 0;
}

namespace {

bool window_size(winsize& size) {
    return isatty(STDOUT_FILENO) == 1 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0;
}

}  // namespace

bool error_in_foreground() { return tcgetpgrp(STDERR_FILENO) == getpgrp(); }

int terminal_rows() {
    winsize size{};
    return window_size(size) ? size.ws_row : 0;
}

int terminal_columns() {
    winsize size{};
    return window_size(size) ? size.ws_col : 0;
}

int signal_of_key(unsigned char byte) {
    if (have_saved_settings == 0 || (saved_settings.c_lflag & ISIG) == 0 || byte == _POSIX_VDISABLE) return 0;
    if (byte == saved_settings.c_cc[VINTR]) return SIGINT;
    if (byte == saved_settings.c_cc[VQUIT]) return SIGQUIT;
    return 0;
}

wait_result wait_for_input(int fd, int timeout_ms) {
    for (;;) {
        if (screen_changed != 0) {
            screen_changed = 0;
            return wait_result::screen_changed;
        }
        pollfd ready{fd, POLLIN, 0};
        timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
        // ppoll lets the screen's signals in only while it waits, so none slips in between the
        // check above and the wait.
        const int polled = ppoll(&ready, 1, timeout_ms < 0 ? nullptr : &limit, &waiting_mask);
        if (polled > 0) return wait_result::ready;
        if (polled == 0) return wait_result::timeout;
        if (errno != EINTR) return wait_result::ready;  // the read itself reports the trouble
    }
}

void wait_for_output(int fd) {
    pollfd ready{fd, POLLOUT, 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace tolvane
