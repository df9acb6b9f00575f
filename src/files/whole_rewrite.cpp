#include "files/whole_rewrite.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/copy_range.hpp"
#include "files/names.hpp"

namespace tolvane {

namespace {

constexpr std::size_t copy_buffer_size = 1 << 16;

whole_rewrite_result tried(write_result r, std::string kept) { return {rewrite_end::tried, r, std::move(kept)}; }

}  // namespace

whole_rewrite_result rewrite_whole_file(const whole_rewrite& w, const whole_rewrite_steps& steps) {
    // Through a symbolic link the file rewritten is the link's target, in its own folder: the
    // link stays a link and leads to the new file.
    int unresolved = 0;
    const std::string file = real_path_of(w.path, unresolved);
    if (file.empty()) return {rewrite_end::cannot_resolve, {write_outcome::cannot_open_destination, unresolved}, ""};
    // A strip's journal entry holds the first 16 bytes of the file it leaves: those of the file
    // read after its header.
    image_header new_start = w.header;
    if (w.strip) {
        // The caller refuses a file too short to be left without its header; this holds it to that.
        if (w.length < header_size) return tried({write_outcome::source_short, 0}, "");
        const ssize_t got = read_at(w.source, w.data_start, new_start.bytes);
        if (got < 0) return {rewrite_end::cannot_read, {write_outcome::source_failed, errno}, ""};
        if (static_cast<std::size_t>(got) != header_size) return tried({write_outcome::source_short, 0}, "");
    }
    // Every check that could refuse the rewrite comes before its new file exists.
    const rewrite_start start = steps.ready();
    if (start == rewrite_start::stop) return {rewrite_end::stopped, {}, ""};
    const bool keeping = start == rewrite_start::keep_old;
    output_set outputs;
    int fd = -1;
    std::string kept;
    write_result r = keeping ? outputs.begin_replacement_keeping(file, w.identity, fd, kept, steps.unchanged)
                             : outputs.begin_replacement(file, w.identity, fd, steps.unchanged);
    if (r.outcome != write_outcome::ok) return tried(r, kept);
    if (!w.strip && !write_all(fd, w.header.bytes)) return tried({write_outcome::destination_failed, errno}, kept);
    std::vector<std::uint8_t> buffer(copy_buffer_size);
    const copy_status copied = copy_file_bytes(w.source, w.data_start, fd, w.length, buffer);
    switch (copied.outcome) {
    case copy_outcome::ok: break;
    case copy_outcome::source_short: return tried({write_outcome::source_short, 0}, kept);
    case copy_outcome::source_failed: return {rewrite_end::cannot_read, {write_outcome::source_failed, copied.error}, kept};
    case copy_outcome::destination_failed: return tried({write_outcome::destination_failed, copied.error}, kept);
    }
    // The new file is on the disk before it takes the name.
    struct stat written {};
    if (fsync(fd) != 0 || fstat(fd, &written) != 0) return tried({write_outcome::destination_failed, errno}, kept);
    r = outputs.finish_file();
    if (r.outcome != write_outcome::ok) return tried(r, kept);
    const journal_entry entry =
        w.strip ? file_stripped(file, written_file_of(written), w.old_header, new_start, kept, w.identity)
                : file_rewritten(file, written_file_of(written), w.old_header, w.header, kept, w.identity);
    if (keeping && !steps.record(entry)) {
        return {rewrite_end::stopped, {}, kept};
    }
    return tried(outputs.commit(), kept);
}

}  // namespace tolvane
