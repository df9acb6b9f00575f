/*
 * Opens an image, takes its size, identity and modification time from the open descriptor, and
 * reads its header, which is decoded once the magic is found. Those recorded values are what
 * still_as_opened later compares with a second look at the same descriptor. A command that may
 * write goes through open_image_to_change, which falls back to a plain read where writing is ruled
 * out.
 */
#include "files/open_image.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/image_file.hpp"

namespace tolvane {

opened_image open_image(const char* path, image_access access) {
    opened_image image;
    opened_file opened = open_regular_file(path, access == image_access::edit ? O_RDWR : O_RDONLY);
    switch (opened.outcome) {
    case open_outcome::ok: break;
    case open_outcome::cannot_open:
        image.outcome = image_outcome::cannot_open;
        image.error = opened.error;
        return image;
    case open_outcome::not_regular: image.outcome = image_outcome::not_regular; return image;
    }
    image.size = static_cast<std::uint64_t>(opened.info.st_size);
    image.identity = identity_of(opened.info);
    image.modified = modification_time_of(opened.info);
    image.read_only = is_read_only(opened.info);
    // For edit the lock comes before the read, so that the header kept here is the one read under
    // the lock.
    if ((access == image_access::edit && !lock_header(opened.file.get())) ||
        !read_header(opened.file.get(), image.header)) {
        image.outcome = image_outcome::cannot_read;
        image.error = errno;
        return image;
    }
    // Handed over only after the header is read: on the failures above, image.file stays closed.
    image.file = std::move(opened.file);
    if (!has_magic(image.header)) {
        image.outcome = image_outcome::not_an_image;
        return image;
    }
    image.outcome = image_outcome::ok;
    image.facts = decode_header(image.header, image.size);
    return image;
}

bool still_as_opened(const opened_image& image) {
    struct stat now;
    image_header header;
    // Looks at the descriptor and not the path, so a file since renamed or replaced at that path
    // is not noticed here.
    return image.file.is_open() && fstat(image.file.get(), &now) == 0 && identity_of(now) == image.identity &&
           static_cast<std::uint64_t>(now.st_size) == image.size && modification_time_of(now) == image.modified &&
           read_header(image.file.get(), header) && header.bytes == image.header.bytes;
}

namespace {

// Refusals to write that a read-only open may still get past; other errors, such as a missing
// file, are returned as they are.
bool writing_denied(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

}  // namespace

opened_image open_image_to_change(const char* path, int& denied) {
    denied = 0;
    opened_image image = open_image(path, image_access::edit);
    // A read-only file is only looked at, root's too: its read_only says why it stays.
    if (image.read_only) return open_image(path);
    // A user refused with EACCES on a read-only file arrives here, as the failed open left
    // read_only false: denied becomes EACCES. Where the edit open succeeds on such a file, the
    // return above leaves denied at 0.
    if (image.outcome != image_outcome::cannot_open || !writing_denied(image.error)) return image;
    denied = image.error;
    return open_image(path);
}

}  // namespace tolvane
