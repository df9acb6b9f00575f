#pragma once

// Runs the real tolvane binary, driven through a pipe or through a pseudo-terminal.

#include <sys/types.h>
#include <termios.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tolvane::testing {

struct run_options {
    std::vector<std::string> args;            // after the program's name
    std::string output_file;                  // standard output goes there instead, when set
    std::string cwd = ".";
    std::map<std::string, std::string> env;  // added to a minimal environment (XDG_CACHE_HOME in the build folder)
    long file_size_limit = -1;                // bytes; RLIMIT_FSIZE when >= 0
    int timeout_seconds = 30;
    bool nonblocking_input = false;     // standard input left with O_NONBLOCK, as some programs do
    int input_delay_ms = 0;             // run_program: the input arrives this much later
    std::vector<std::string> wrapper;   // run the program under this command (strace ...)
    int user = -1;                      // run as this user (and group of the same number)
    // pty_session only:
    unsigned short rows = 24;
    unsigned short columns = 80;
    bool job_control = false;     // under a stand-in for a shell with job control (Ctrl-Z, fg)
    bool background = false;      // job_control: started as `tolvane ... &`, the terminal kept by the shell
    bool output_to_pipe = false;  // standard output is a pipe the test reads and may close
};

struct run_result {
    std::string out;
    std::string err;
    int exit_code = -1;  // -1 when ended by a signal
    int signal = 0;
};

// Writes input to standard input, closes it, and collects everything the program writes.
run_result run_program(const std::string& input, const run_options& options = {});

// The program with arguments and no input.
run_result run_args(const std::vector<std::string>& args, const std::string& cwd);

// The program started with no input, running while the test goes on. Its output is collected
// by finish(); a run that was not finished is killed at the end.
class started_program {
public:
    // gate, when given, is read for one byte before the program starts: see run_together.
    explicit started_program(const run_options& options, int gate = -1);
    started_program(const started_program&) = delete;
    started_program& operator=(const started_program&) = delete;
    ~started_program();
    // Everything it writes, until it ends (killed after the options' timeout).
    run_result finish();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int timeout_seconds_ = 30;
};

// Several runs of the program at the same time, with no input: each is held just before it starts
// the program until all are ready, so that they run side by side. Their results, in order.
std::vector<run_result> run_together(const std::vector<run_options>& runs);

// Standard output of a command run directly (no shell), such as python3 computing checksums
// the program's way would be checked against; throws when it fails.
std::string command_output(const std::vector<std::string>& argv);

// The program on a pseudo-terminal, 24 rows and 80 columns unless the options say otherwise.
class pty_session {
public:
    explicit pty_session(const run_options& options = {});
    pty_session(const pty_session&) = delete;
    pty_session& operator=(const pty_session&) = delete;
    ~pty_session();

    void send(const std::string& keys);
    // Reads until the transcript since the last mark() contains text; false on timeout.
    bool wait_for(const std::string& text, int timeout_ms = 5000);
    // Waits for the program to end; its exit code, or -1 after a signal (see signal()).
    int wait_exit(int timeout_ms = 5000);
    // Sends a signal to the program (not to the stand-in shell).
    void kill(int signal_number);
    // After kill(SIGSTOP): waits until the program is stopped (its state in /proc), so that
    // what it has written is all it will write until SIGCONT; false on timeout.
    bool wait_held(int timeout_ms = 5000);
    // Changes the window size, which sends SIGWINCH.
    void resize(unsigned short rows, unsigned short columns);

    // With job_control: waits until the program has stopped and the shell has the terminal
    // back (true), and lets it go on in the foreground as fg does, or in the background as bg.
    bool wait_stopped(int timeout_ms = 5000);
    void continue_in_foreground();
    void continue_in_background();

    // With output_to_pipe: what the program wrote to standard output, read until it holds text;
    // and the end of reading, as `| head` ends.
    bool wait_for_output(const std::string& text, int timeout_ms = 5000);
    const std::string& output() const { return piped_; }
    // Reads standard output until the program closes it; false on timeout.
    bool read_output_to_end(int timeout_ms = 10000);
    void close_output();

    const std::string& transcript() const { return transcript_; }
    // Everything shown since the last call of mark().
    std::string since_mark() const { return transcript_.substr(mark_); }
    void mark() { mark_ = transcript_.size(); }
    int signal() const { return signal_; }

    // Waits until the program reads keys one by one (no ICANON): key mode or the line editor.
    bool wait_for_key_reading(int timeout_ms = 5000);

    termios settings_at_start() const { return before_; }
    termios current_settings() const;
    // Sets the terminal's modes from outside the program, as another program on the same
    // terminal does (less at the end of the program's pipe).
    void change_settings(const termios& settings);

private:
    void read_available(int timeout_ms);

    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;    // the program, or the stand-in shell with job_control
    pid_t program_ = -1;  // the program
    int shell_reports_ = -1;   // job_control: 's' when the program stopped
    int shell_commands_ = -1;  // job_control: 'f' for fg
    int piped_output_ = -1;
    std::string piped_;
    bool exited_ = false;
    int signal_ = 0;
    int exit_code_ = -1;
    std::string transcript_;
    std::size_t mark_ = 0;
    termios before_{};
};

// The settings a program may change and must put back.
bool same_terminal_settings(const termios& a, const termios& b);

}  // namespace tolvane::testing
