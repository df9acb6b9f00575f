#pragma once

// The outputs of one command, whole or not at all. Each is written into a new temporary file in
// the folder of its name and put in place only when every output of the command is complete;
// until then, and after any failure, every existing file is as it was.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "files/file_descriptor.hpp"

namespace tolvane {

enum class write_outcome {
    ok,
    cannot_open_destination,
    source_short,
    source_failed,
    destination_failed,
    cannot_replace_destination,
    not_on_disk,  // commit: in place, but the folder's new names could not be forced to the disk
    cannot_create_beside,  // a replacement's new file could not be made in the folder
};

struct write_result {
    write_outcome outcome = write_outcome::ok;
    int error = 0;
    // cannot_replace_destination because the name no longer held the file a replacement was
    // for (begin_replacement): another file, or none, took its place.
    bool changed = false;
    // cannot_replace_destination of a keeping replacement on a file system without hard links,
    // where the old file, moved to the kept name, could not be moved back: it stays there.
    bool left_kept = false;
    // A replacement in place, but the file replaced was written by another program as it left
    // the name and could not take the name back: it stays at old_file, a keeping replacement's
    // kept name (for undo), else its hidden temporary name. Empty otherwise.
    std::string old_file{};
    // cannot_replace_destination of a keeping replacement whose kept name, made a second name of
    // the file replaced before the exchange, could not be removed again (a shared folder's rules):
    // it stays, holding the old content, and this is its path. Empty otherwise.
    std::string kept_link_left{};
};

class output_set {
public:
    output_set() = default;
    output_set(const output_set&) = delete;
    output_set& operator=(const output_set&) = delete;
    // Removes every temporary file that was not put in place.
    ~output_set();

    // Creates a new temporary file beside path, exclusively and with the mode a new file gets
    // (the permission bits of the old output, when that is a regular file); fd takes its bytes
    // until finish_file. Refuses a folder of that name, and a path that names no file ("", or
    // ending in '/'). Every output of one set lies in one folder.
    write_result begin_file(const std::string& path, int& fd);
    // The same for a file that takes the place of replaced, the file now of that name, and of no
    // other: should the name hold another file (or none) when commit puts it in place, nothing
    // changes and commit says so (changed). Where the name's old file can be exchanged with the
    // new one, as on Linux's common file systems, this is checked on the very file moved aside.
    // The new file gets the old one's owner and group where the user may give it them.
    // unchanged, when given, says whether the file replaced still holds what was read: asked
    // right before the new file takes the name and, after an exchange, again, so that what
    // another program wrote meanwhile is never thrown away; false is changed too.
    write_result begin_replacement(const std::string& path, const file_identity& replaced, int& fd,
                                   std::function<bool()> unchanged = {});
    // The same, but the file replaced stays in the folder under a new hidden name, kept (the
    // path, in the folder of path), chosen now and taken by commit, so that it can be put back.
    write_result begin_replacement_keeping(const std::string& path, const file_identity& replaced, int& fd,
                                           std::string& kept, std::function<bool()> unchanged = {});
    // Closes the file begun last: it is complete.
    write_result finish_file();
    // Puts every file in place under its name, replacing whatever holds the name, a link or a
    // FIFO included, which is never written through. Should one fail, the ones already in place
    // are put back and nothing has changed. (Only a file system that cannot exchange two names
    // in one step, which Linux's common ones can, keeps those already in place then.) A set that
    // replaced a file forces the folder to the disk before it reports ok: not_on_disk when that
    // failed, everything being in place. A replacement whose old file was written as it left the
    // name and could not come back stays in place, and the others with it (old_file names it).
    write_result commit();

private:
    // changed: a replacement found another file in its place and put nothing in place; kept_aside:
    // in place, but the file replaced, written meanwhile, could not come back and keeps the
    // temporary name; kept: in place, the file replaced at the kept name; kept_changed: the
    // same, but it was written meanwhile and could not come back; left_kept: not in place, and
    // the file replaced could not leave the kept name again.
    enum class placement { none, exchanged, created, replaced, changed, kept_aside, kept, kept_changed, left_kept };

    struct staged_file {
        std::string entry;
        std::string temporary;
        std::string kept;  // begin_replacement_keeping: where the file replaced goes
        std::size_t slot = 0;
        file_descriptor file;
        placement placed = placement::none;
        bool replaces = false;  // begin_replacement: only over this file
        file_identity replaced;
        std::function<bool()> unchanged;  // empty: the identity alone
    };

    static bool still_unchanged(const staged_file& file) { return !file.unchanged || file.unchanged(); }

    write_result open_folder(const std::string& path);
    write_result keep_owner(const staged_file& staged) const;
    placement put_in_place(const staged_file& file, int& error, bool& link_left) const;
    placement replace_only(const staged_file& file, int& error) const;
    placement replace_keeping(const staged_file& file, int& error, bool& link_left) const;
    placement kept_after_all(const staged_file& file) const;
    void take_back(staged_file& file) const;
    void remove_temporaries();

    std::string folder_path_;  // as path gives it: "" or ending in '/'
    file_descriptor folder_;
    std::vector<staged_file> files_;
};

}  // namespace tolvane
