#include "files/journal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "files/folders.hpp"
#include "files/names.hpp"
#include "files/whole_file.hpp"

namespace tolvane {

namespace {

constexpr std::string_view version_line = "tolvane journal 1\n";
constexpr std::string_view version_prefix = "tolvane journal ";
constexpr std::string_view header_word = "header";
constexpr std::string_view whole_word = "whole";
constexpr std::string_view rename_word = "rename";
constexpr std::string_view strip_word = "strip";
constexpr std::string_view end_line = "end";
constexpr std::string_view state_subfolder = "/.local/state";
constexpr std::string_view journal_subfolder = "/tolvane";
constexpr std::string_view journal_extension = ".journal";
constexpr mode_t journal_mode = 0600;  // it names the user's files
constexpr int tries_for_a_free_name = 100;
constexpr std::size_t nanosecond_digits = 9;

// A byte of a path as it stands in a line: printable ASCII but '%' as itself.
bool stands_as_itself(char c) { return c >= '!' && c <= '~' && c != '%'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void append_hex_byte(std::string& out, unsigned byte) {
    std::array<char, 3> digits{};
    std::snprintf(digits.data(), digits.size(), "%02X", byte & 0xFFu);
    out += digits.data();
}

std::string encoded_path(std::string_view path) {
    std::string out;
    for (const char c : path) {
        if (stands_as_itself(c)) {
            out += c;
        } else {
            out += '%';
            append_hex_byte(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

bool decode_path(std::string_view text, std::string& path) {
    path.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            if (!stands_as_itself(text[i])) return false;
            path += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        // No name holds a NUL: the system would take the part before it for the name.
        if (high < 0 || low < 0 || high * 16 + low == 0) return false;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path.starts_with('/');
}

std::string header_hex(const image_header& h) {
    std::string out;
    for (const std::uint8_t b : h.bytes) append_hex_byte(out, b);
    return out;
}

bool decode_header_hex(std::string_view text, image_header& h) {
    if (text.size() != 2 * header_size) return false;
    for (std::size_t i = 0; i < header_size; ++i) {
        const int high = hex_value(text[2 * i]);
        const int low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        h.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

template <typename Number>
bool decode_number(std::string_view text, Number& value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    value = static_cast<Number>(number);
    return value >= 0 && static_cast<std::uint64_t>(value) == number;
}

std::string identity_fields(const file_identity& identity) {
    return ' ' + std::to_string(static_cast<std::uint64_t>(identity.device)) + ' ' +
           std::to_string(static_cast<std::uint64_t>(identity.inode));
}

bool decode_identity(const std::vector<std::string_view>& fields, std::size_t& next, file_identity& identity) {
    const bool read = decode_number(fields[next], identity.device) && decode_number(fields[next + 1], identity.inode);
    next += 2;
    return read;
}

// "1766300000.012345678": seconds, then nine digits of nanoseconds.
std::string time_text(const file_time& time) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%lld.%09lld", static_cast<long long>(time.seconds),
                  static_cast<long long>(time.nanoseconds));
    return text.data();
}

bool decode_time(std::string_view text, file_time& time) {
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos || text.size() - point - 1 != nanosecond_digits) return false;
    return decode_number(text.substr(0, point), time.seconds) && decode_number(text.substr(point + 1), time.nanoseconds);
}

// Whether kept is where a run keeps a file's old content: another name in the folder of path
// (which both hold whole, as the run wrote them, the folder's part the same).
bool is_kept_beside(const std::string& path, const std::string& kept) {
    const std::size_t name_start = path.rfind('/') + 1;
    if (kept.rfind('/') + 1 != name_start || kept.compare(0, name_start, path, 0, name_start) != 0) return false;
    const std::string_view name = std::string_view(kept).substr(name_start);
    return !name.empty() && name != "." && name != ".." && kept != path;
}

// The line's fields, split at single blanks.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = line.find(' ', start);
        fields.push_back(line.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
        if (blank == std::string_view::npos) return fields;
        start = blank + 1;
    }
}

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// path made absolute against the current folder; false when that cannot be had.
bool make_absolute(std::string& path) {
    if (path.empty() || path[0] == '/') return !path.empty();
    const std::string folder = current_folder();
    if (folder == ".") return false;
    path = folder + (folder.back() == '/' ? "" : "/") + path;
    return true;
}

std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &parts);
    return text.data();
}

journal_contents read_failure(journal_read_outcome outcome, int error = 0) {
    journal_contents contents;
    contents.outcome = outcome;
    contents.error = error;
    return contents;
}

}  // namespace

journal_entry header_written(const std::string& path, const file_identity& identity, const image_header& old_header,
                             const image_header& new_header) {
    journal_entry entry;
    entry.change = journal_change::header;
    entry.path = path;
    entry.identity = identity;
    entry.old_header = old_header;
    entry.new_header = new_header;
    return entry;
}

written_file written_file_of(const struct stat& info) {
    return {identity_of(info), static_cast<std::uint64_t>(info.st_size), modification_time_of(info)};
}

journal_entry file_rewritten(const std::string& path, const written_file& written, const image_header& old_header,
                             const image_header& new_header, const std::string& kept,
                             const file_identity& kept_identity) {
    journal_entry entry = header_written(path, written.identity, old_header, new_header);
    entry.change = journal_change::whole;
    entry.kept = kept;
    entry.kept_identity = kept_identity;
    entry.size = written.size;
    entry.modified = written.modified;
    return entry;
}

journal_entry file_stripped(const std::string& path, const written_file& written, const image_header& old_header,
                            const image_header& new_start, const std::string& kept, const file_identity& kept_identity) {
    journal_entry entry = file_rewritten(path, written, old_header, new_start, kept, kept_identity);
    entry.change = journal_change::stripped;
    return entry;
}

journal_entry file_renamed(const std::string& path, const written_file& file, const std::string& from) {
    journal_entry entry;
    entry.change = journal_change::renamed;
    entry.path = path;
    entry.identity = file.identity;
    entry.size = file.size;
    entry.modified = file.modified;
    entry.from = from;
    return entry;
}

std::string journal_line(const journal_entry& entry) {
    if (entry.change == journal_change::renamed) {
        return std::string(rename_word) + identity_fields(entry.identity) + ' ' + std::to_string(entry.size) + ' ' +
               time_text(entry.modified) + ' ' + encoded_path(entry.path) + ' ' + encoded_path(entry.from) + '\n';
    }
    const bool whole = keeps_old_file(entry);
    std::string line(entry.change == journal_change::stripped ? strip_word : whole ? whole_word : header_word);
    line += identity_fields(entry.identity);
    if (whole) line += identity_fields(entry.kept_identity);
    line += ' ' + header_hex(entry.old_header);
    line += ' ' + header_hex(entry.new_header);
    line += ' ' + encoded_path(entry.path);
    if (whole) line += ' ' + encoded_path(entry.kept) + ' ' + std::to_string(entry.size) + ' ' + time_text(entry.modified);
    return line + '\n';
}

bool parse_journal_line(std::string_view line, journal_entry& entry) {
    const std::vector<std::string_view> fields = fields_of(line);
    journal_entry parsed;
    std::size_t next = 1;
    if (fields[0] == rename_word && fields.size() == 7) {
        parsed.change = journal_change::renamed;
        // The name given back is another name in the same folder, never one elsewhere.
        if (!decode_identity(fields, next, parsed.identity) || !decode_number(fields[next], parsed.size) ||
            !decode_time(fields[next + 1], parsed.modified) || !decode_path(fields[next + 2], parsed.path) ||
            !decode_path(fields[next + 3], parsed.from) || !is_kept_beside(parsed.path, parsed.from) ||
            parsed.path.ends_with("/..") || parsed.path.ends_with("/.")) {
            return false;
        }
        entry = std::move(parsed);
        return true;
    }
    if (fields[0] == header_word && fields.size() == 6) {
        parsed.change = journal_change::header;
    } else if (fields[0] == whole_word && fields.size() == 11) {
        parsed.change = journal_change::whole;
    } else if (fields[0] == strip_word && fields.size() == 11) {
        parsed.change = journal_change::stripped;
    } else {
        return false;
    }
    const bool whole = keeps_old_file(parsed);
    if (!decode_identity(fields, next, parsed.identity) ||
        (whole && !decode_identity(fields, next, parsed.kept_identity)) ||
        !decode_header_hex(fields[next++], parsed.old_header) || !decode_header_hex(fields[next++], parsed.new_header) ||
        !decode_path(fields[next++], parsed.path) ||
        (whole && (!decode_path(fields[next], parsed.kept) || !decode_number(fields[next + 1], parsed.size) ||
                   !decode_time(fields[next + 2], parsed.modified)))) {
        return false;
    }
    // Every write leaves an image: an undo only ever touches a file that begins with the magic.
    // A header is only ever written over an image's, so both of a header entry's begin with it;
    // the old file of a whole rewrite may have had none. A strip is the other way round: it took
    // an image's header off, and left a file at least as long as the header that begins with
    // none (one beginning with the magic would read as another image).
    if (parsed.change == journal_change::stripped) {
        if (has_magic(parsed.new_header) || !has_magic(parsed.old_header) || parsed.size < header_size) return false;
    } else if (!has_magic(parsed.new_header) || (!whole && !has_magic(parsed.old_header))) {
        return false;
    }
    // The old file is another file, kept beside the new one: undo never takes or removes the
    // image itself, nor a file elsewhere.
    if (whole && (!is_kept_beside(parsed.path, parsed.kept) || parsed.identity == parsed.kept_identity)) return false;
    entry = std::move(parsed);
    return true;
}

std::string default_journal_folder(const char* xdg_state_home, const char* home) {
    if (is_absolute(xdg_state_home)) return std::string(xdg_state_home) + std::string(journal_subfolder);
    if (is_absolute(home)) return std::string(home) + std::string(state_subfolder) + std::string(journal_subfolder);
    return "";
}

journal_result journal_writer::write_line(const std::string& line) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    if (!write_all(file_.get(), bytes) || fsync(file_.get()) != 0) return {journal_outcome::cannot_write, errno};
    return {};
}

journal_result journal_writer::create_new(const std::string& path) {
    file_ = open_file(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND, journal_mode);
    if (!file_.is_open()) return {journal_outcome::cannot_create, errno};
    path_ = path;
    journal_result started = write_line(std::string(version_line));
    if (started.outcome == journal_outcome::ok && !sync_folder_of(path.c_str())) started = {journal_outcome::cannot_write, errno};
    if (started.outcome != journal_outcome::ok) {
        // A journal that could not begin is no journal: nothing of it stays.
        file_ = file_descriptor();
        unlink(path.c_str());
    }
    created_ = started.outcome == journal_outcome::ok;
    return started;
}

bool journal_writer::discard_if_empty() {
    if (!file_.is_open() || !created_ || entries_ != 0) return false;
    file_ = file_descriptor();
    return unlink(path_.c_str()) == 0;
}

journal_result journal_writer::create_in(const std::string& folder, const char* command) {
    if (!make_folders(folder)) return {journal_outcome::cannot_create, errno};
    const std::string stem = folder + "/" + command + "-" + utc_stamp() + "-" + std::to_string(getpid());
    for (int attempt = 1; attempt <= tries_for_a_free_name; ++attempt) {
        const std::string suffix = attempt == 1 ? std::string() : std::string("-").append(std::to_string(attempt));
        const journal_result created = create_new(stem + suffix + std::string(journal_extension));
        if (created.outcome != journal_outcome::cannot_create || created.error != EEXIST) return created;
    }
    return {journal_outcome::cannot_create, EEXIST};
}

journal_result journal_writer::open_at(const std::string& path) {
    opened_file existing = open_regular_file(path.c_str(), O_WRONLY | O_APPEND);
    switch (existing.outcome) {
    case open_outcome::not_regular: return {journal_outcome::not_regular, 0};
    case open_outcome::cannot_open:
        if (existing.error == ENOENT) return create_new(path);
        return {journal_outcome::cannot_create, existing.error};
    case open_outcome::ok: break;
    }
    file_ = std::move(existing.file);
    path_ = path;
    // An empty file (made to be the journal, say) gets the version line; entries go on after
    // those of earlier runs only in a journal that ends in a whole line.
    if (existing.info.st_size == 0) return write_line(std::string(version_line));
    const whole_file read = read_whole_file(path.c_str(), largest_journal);
    const std::string_view text(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size());
    journal_result refused;
    if (read.outcome != whole_file_outcome::ok) {
        refused = {journal_outcome::cannot_write, read.outcome == whole_file_outcome::too_large ? EFBIG : read.error};
    } else if (!text.starts_with(version_line)) {
        refused = {journal_outcome::not_a_journal, 0};
    } else if (text.back() != '\n') {
        refused = {journal_outcome::cut_short, 0};
    }
    if (refused.outcome != journal_outcome::ok) file_ = file_descriptor();
    return refused;
}

journal_result journal_writer::record(journal_entry entry) {
    if (!make_absolute(entry.path) || (keeps_old_file(entry) && !make_absolute(entry.kept)) ||
        (entry.change == journal_change::renamed && !make_absolute(entry.from))) {
        return {journal_outcome::cannot_write, errno};
    }
    const journal_result written = write_line(journal_line(entry));
    if (written.outcome == journal_outcome::ok) {
        ++entries_;
    } else {
        // A line may be cut short: nothing more goes after it, not even "end".
        file_ = file_descriptor();
    }
    return written;
}

journal_result journal_writer::finish() {
    const journal_result written = write_line(std::string(end_line) + '\n');
    if (written.outcome != journal_outcome::ok) {
        file_ = file_descriptor();
        return written;
    }
    if (!file_.close()) return {journal_outcome::cannot_write, errno};
    return {};
}

journal_contents read_journal(const char* path) {
    const whole_file file = read_whole_file(path, largest_journal);
    switch (file.outcome) {
    case whole_file_outcome::ok: break;
    case whole_file_outcome::cannot_open: return read_failure(journal_read_outcome::cannot_open, file.error);
    case whole_file_outcome::not_regular: return read_failure(journal_read_outcome::not_regular);
    case whole_file_outcome::too_large: return read_failure(journal_read_outcome::too_large);
    case whole_file_outcome::cannot_read: return read_failure(journal_read_outcome::cannot_read, file.error);
    }
    std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
    if (!text.starts_with(version_prefix)) return read_failure(journal_read_outcome::not_a_journal);
    if (!text.starts_with(version_line)) return read_failure(journal_read_outcome::other_version);

    journal_contents contents;
    text.remove_prefix(version_line.size());
    for (std::size_t number = 2; !text.empty(); ++number) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            contents.cut_short = true;
            break;
        }
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        if (line == end_line) {
            contents.ended = true;
            continue;
        }
        journal_entry entry;
        if (!parse_journal_line(line, entry)) {
            contents.outcome = journal_read_outcome::malformed;
            contents.bad_line = number;
            contents.entries.clear();
            return contents;
        }
        contents.entries.push_back(std::move(entry));
        contents.ended = false;
    }
    return contents;
}

}  // namespace tolvane
