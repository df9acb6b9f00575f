#include "support/program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tolvane::testing {

namespace {

using clock = std::chrono::steady_clock;

// A copy of the binary that any user may run, for the tests that run it as another user: the
// build tree may lie in a folder only its owner can enter (a clone in `mktemp -d`). Made once, in
// the test process, and removed at its end.
class binary_for_any_user {
public:
    static const std::string& path() {
        static const binary_for_any_user copy;
        return copy.binary_;
    }

private:
    binary_for_any_user() {
        std::string folder = (std::filesystem::temp_directory_path() / "tolvane-binary-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = folder;
        binary_ = folder + "/tolvane";
        std::filesystem::copy_file(TOLVANE_BINARY, binary_);
        using std::filesystem::perms;
        std::filesystem::permissions(folder_, perms::owner_all | perms::group_exec | perms::others_exec);
        std::filesystem::permissions(binary_, perms::owner_all | perms::group_read | perms::group_exec |
                                                  perms::others_read | perms::others_exec);
    }
    ~binary_for_any_user() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string folder_;
    std::string binary_;
};

// The binary a run starts; called before fork too, so that a copy is made in the test process.
const char* binary_for(const run_options& options) {
    return options.user >= 0 ? binary_for_any_user::path().c_str() : TOLVANE_BINARY;
}

// What a program gets from a shell: every signal with its default action and none blocked (the
// tests ignore SIGPIPE, which a child would inherit), and no core files.
void reset_signals() {
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
}

[[noreturn]] void exec_program(const run_options& options) {
    if (!options.output_file.empty()) {
        const int out = open(options.output_file.c_str(), O_WRONLY);
        if (out < 0 || dup2(out, 1) < 0) _exit(126);
        close(out);
    }
    if (chdir(options.cwd.c_str()) != 0) _exit(126);
    reset_signals();
    if (options.file_size_limit >= 0) {
        const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                           static_cast<rlim_t>(options.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.nonblocking_input) fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    if (options.user >= 0) {
        const auto id = static_cast<uid_t>(options.user);
        if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(126);
    }
    // The database's cache in the build folder, never the user's own (a test may set another).
    std::map<std::string, std::string> env = {
        {"PATH", "/usr/bin:/bin"}, {"LANG", "C"}, {"TERM", "xterm"}, {"XDG_CACHE_HOME", TOLVANE_TEST_CACHE}};
    // Sanitizer settings reach the program under test as they reach the tests.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env[name] = value;
    }
    for (const auto& [key, value] : options.env) env[key] = value;
    std::vector<std::string> entries;
    for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = options.wrapper;
    words.push_back(binary_for(options));
    words.insert(words.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

void write_byte(int fd, char byte) {
    while (write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

// A shell's part in job control, for the program in a process group of its own: the terminal
// is the program's until it stops, then the shell's until fg. Ends as the program ended.
[[noreturn]] void stand_in_shell(int slave, const run_options& options, int reports, int commands) {
    signal(SIGTTOU, SIG_IGN);  // a shell gives the terminal away and takes it back
    const pid_t job = fork();
    if (job < 0) _exit(125);
    if (job == 0) {
        setpgid(0, 0);
        if (!options.background) tcsetpgrp(slave, getpid());
        close(slave);  // the program has it as 0, 1 and 2
        exec_program(options);
    }
    setpgid(job, job);
    if (!options.background) tcsetpgrp(slave, job);
    if (write(reports, &job, sizeof job) != static_cast<ssize_t>(sizeof job)) _exit(125);
    for (;;) {
        int status = 0;
        if (waitpid(job, &status, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            _exit(125);
        }
        if (WIFSTOPPED(status)) {
            tcsetpgrp(slave, getpgrp());
            write_byte(reports, 's');
            char command = 0;
            if (read(commands, &command, 1) != 1) _exit(125);
            if (command == 'f') tcsetpgrp(slave, job);  // fg; bg leaves the terminal to the shell
            ::kill(-job, SIGCONT);
            continue;
        }
        if (WIFSIGNALED(status)) {
            reset_signals();
            ::kill(getpid(), WTERMSIG(status));
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
    }
}

void decode_status(int status, int& exit_code, int& signal_number) {
    if (WIFEXITED(status)) {
        exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        exit_code = -1;
        signal_number = WTERMSIG(status);
    }
}

}  // namespace

run_result run_program(const std::string& input, const run_options& options) {
    binary_for(options);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        exec_program(options);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);

    run_result result;
    std::size_t written = 0;
    int in_fd = in_pipe[1];
    const auto input_from = clock::now() + std::chrono::milliseconds(options.input_delay_ms);
    if (input.empty() && options.input_delay_ms == 0) {
        close(in_fd);
        in_fd = -1;
    }
    bool out_open = true, err_open = true;
    const auto deadline = clock::now() + std::chrono::seconds(options.timeout_seconds);
    while (out_open || err_open) {
        if (clock::now() > deadline) {
            ::kill(child, SIGKILL);
            break;
        }
        pollfd fds[3] = {{out_pipe[0], short(out_open ? POLLIN : 0), 0},
                         {err_pipe[0], short(err_open ? POLLIN : 0), 0},
                         {in_fd, POLLOUT, 0}};
        const bool may_write = in_fd >= 0 && clock::now() >= input_from;
        if (poll(fds, may_write ? 3 : 2, may_write ? 100 : 10) < 0 && errno != EINTR) break;
        char chunk[65536];
        for (int i = 0; i < 2; ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                (i == 0 ? result.out : result.err).append(chunk, static_cast<std::size_t>(got));
            } else {
                (i == 0 ? out_open : err_open) = false;
            }
        }
        if (may_write && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t put = write(in_fd, input.data() + written, input.size() - written);
            if (put > 0) written += static_cast<std::size_t>(put);
            if (put < 0 && errno != EAGAIN) written = input.size();
            if (written == input.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    decode_status(status, result.exit_code, result.signal);
    return result;
}

run_result run_args(const std::vector<std::string>& args, const std::string& cwd) {
    run_options options;
    options.args = args;
    options.cwd = cwd;
    return run_program("", options);
}

started_program::started_program(const run_options& options, int gate) : timeout_seconds_(options.timeout_seconds) {
    binary_for(options);
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        const int none = open("/dev/null", O_RDONLY);
        if (none < 0 || dup2(none, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(126);
        close(none);
        char go = 0;
        if (gate >= 0 && read(gate, &go, 1) != 1) _exit(126);
        exec_program(options);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    out_ = out_pipe[0];
    err_ = err_pipe[0];
}

started_program::~started_program() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {out_, err_}) {
        if (fd >= 0) close(fd);
    }
}

run_result started_program::finish() {
    run_result result;
    const auto deadline = clock::now() + std::chrono::seconds(timeout_seconds_);
    while (out_ >= 0 || err_ >= 0) {
        if (clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            break;
        }
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (poll(fds, 2, 100) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
            char chunk[65536];
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                (i == 0 ? result.out : result.err).append(chunk, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                (i == 0 ? out_ : err_) = -1;
            }
        }
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    decode_status(status, result.exit_code, result.signal);
    return result;
}

std::vector<run_result> run_together(const std::vector<run_options>& runs) {
    int gate[2];
    if (pipe2(gate, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::unique_ptr<started_program>> started;
    for (const run_options& options : runs) started.push_back(std::make_unique<started_program>(options, gate[0]));
    close(gate[0]);
    // Every run waits at the gate; one byte each lets them all go at once.
    const std::string go(runs.size(), 'g');
    const bool opened = write(gate[1], go.data(), go.size()) == static_cast<ssize_t>(go.size());
    close(gate[1]);
    if (!opened) throw std::runtime_error("gate");
    // Their output is small: each pipe holds it while the others are read.
    std::vector<run_result> results;
    for (const auto& program : started) results.push_back(program->finish());
    return results;
}

std::string command_output(const std::vector<std::string>& argv) {
    int out_pipe[2];
    if (pipe(out_pipe) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        dup2(out_pipe[1], 1);
        close(out_pipe[0]);
        close(out_pipe[1]);
        std::vector<std::string> args = argv;
        std::vector<char*> list;
        for (std::string& a : args) list.push_back(a.data());
        list.push_back(nullptr);
        execvp(list[0], list.data());
        _exit(127);
    }
    close(out_pipe[1]);
    std::string out;
    char chunk[4096];
    ssize_t got;
    while ((got = read(out_pipe[0], chunk, sizeof chunk)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        out.append(chunk, static_cast<std::size_t>(got));
    }
    close(out_pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("command failed: " + argv[0]);
    return out;
}

pty_session::pty_session(const run_options& options) {
    binary_for(options);
    winsize size{};
    size.ws_row = options.rows;
    size.ws_col = options.columns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    tcgetattr(slave_, &before_);
    int reports[2] = {-1, -1}, commands[2] = {-1, -1}, output[2] = {-1, -1};
    if (options.job_control && (pipe2(reports, O_CLOEXEC) != 0 || pipe2(commands, O_CLOEXEC) != 0)) {
        throw std::runtime_error("pipe");
    }
    if (options.output_to_pipe && pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork");
    if (child_ == 0) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(options.output_to_pipe ? output[1] : slave_, 1);
        dup2(slave_, 2);
        close(master_);
        if (options.job_control) stand_in_shell(slave_, options, reports[1], commands[0]);
        close(slave_);
        exec_program(options);
    }
    program_ = child_;
    if (options.output_to_pipe) {
        close(output[1]);
        piped_output_ = output[0];
    }
    if (options.job_control) {
        close(reports[1]);
        close(commands[0]);
        shell_reports_ = reports[0];
        shell_commands_ = commands[1];
        if (read(shell_reports_, &program_, sizeof program_) != static_cast<ssize_t>(sizeof program_)) {
            throw std::runtime_error("no job from the stand-in shell");
        }
    }
}

pty_session::~pty_session() {
    if (!exited_) {
        if (program_ != child_) ::kill(program_, SIGKILL);
        ::kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    for (const int fd : {master_, slave_, shell_reports_, shell_commands_, piped_output_}) {
        if (fd >= 0) close(fd);
    }
}

void pty_session::resize(unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ioctl(master_, TIOCSWINSZ, &size);
}

bool pty_session::wait_stopped(int timeout_ms) {
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        pollfd ready{shell_reports_, POLLIN, 0};
        if (poll(&ready, 1, 20) > 0) {
            char report = 0;
            return read(shell_reports_, &report, 1) == 1 && report == 's';
        }
        if (clock::now() > deadline) return false;
        read_available(0);
    }
}

void pty_session::continue_in_foreground() { write_byte(shell_commands_, 'f'); }

void pty_session::continue_in_background() { write_byte(shell_commands_, 'b'); }

bool pty_session::wait_for_output(const std::string& text, int timeout_ms) {
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    while (piped_.find(text) == std::string::npos) {
        if (clock::now() > deadline) return false;
        pollfd ready{piped_output_, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0) continue;
        char chunk[65536];
        const ssize_t got = read(piped_output_, chunk, sizeof chunk);
        if (got <= 0) return false;
        piped_.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

bool pty_session::read_output_to_end(int timeout_ms) {
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (clock::now() > deadline) return false;
        pollfd ready{piped_output_, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0) continue;
        char chunk[65536];
        const ssize_t got = read(piped_output_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        piped_.append(chunk, static_cast<std::size_t>(got));
    }
}

void pty_session::close_output() {
    close(piped_output_);
    piped_output_ = -1;
}

void pty_session::send(const std::string& keys) {
    std::size_t done = 0;
    while (done < keys.size()) {
        const ssize_t put = write(master_, keys.data() + done, keys.size() - done);
        if (put <= 0) throw std::runtime_error("write to terminal failed");
        done += static_cast<std::size_t>(put);
    }
}

void pty_session::read_available(int timeout_ms) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) return;
    char chunk[65536];
    const ssize_t got = read(master_, chunk, sizeof chunk);
    if (got > 0) transcript_.append(chunk, static_cast<std::size_t>(got));
}

bool pty_session::wait_for(const std::string& text, int timeout_ms) {
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    while (transcript_.find(text, mark_) == std::string::npos) {
        if (clock::now() > deadline) return false;
        read_available(20);
    }
    return true;
}

int pty_session::wait_exit(int timeout_ms) {
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!exited_) {
        int status = 0;
        const pid_t done = waitpid(child_, &status, WNOHANG);
        if (done == child_) {
            exited_ = true;
            decode_status(status, exit_code_, signal_);
            break;
        }
        if (clock::now() > deadline) return -2;
        read_available(20);
    }
    read_available(0);
    return exit_code_;
}

bool pty_session::wait_for_key_reading(int timeout_ms) {
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    while (current_settings().c_lflag & ICANON) {
        if (clock::now() > deadline) return false;
        read_available(10);
    }
    return true;
}

void pty_session::kill(int signal_number) { ::kill(program_, signal_number); }

bool pty_session::wait_held(int timeout_ms) {
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    const std::string stat_path = "/proc/" + std::to_string(program_) + "/stat";
    for (;;) {
        std::ifstream stat(stat_path);
        std::string line;
        std::getline(stat, line);
        // "PID (NAME) STATE ...": the state follows the last ')'.
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T') return true;
        if (clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

termios pty_session::current_settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
}

void pty_session::change_settings(const termios& settings) {
    if (tcsetattr(slave_, TCSANOW, &settings) != 0) throw std::runtime_error("tcsetattr failed");
}

bool same_terminal_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

}  // namespace tolvane::testing
