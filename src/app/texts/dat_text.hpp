#pragma once

// The texts of what check, fix and rename say of DATs: each used exactly so.

namespace tolvane::text {

inline constexpr const char* dat_ok = "ok (DAT: %s)";
inline constexpr const char* dat_header_differs = "header differs from the DAT's: %s (DAT: %s)";
inline constexpr const char* dat_bad_dump = "bad dump in the DAT (DAT: %s)";
inline constexpr const char* dat_not_found = "not in the DAT";
inline constexpr const char* dat_name_differs = "named \"%s\"; the DAT names it \"%s\"";
inline constexpr const char* dat_with_database = "%s; database: %s";
inline constexpr const char* dat_line = "%s: %s";
inline constexpr const char* dat_then = "%s; %s";

// The parts of a header difference.
inline constexpr const char* dat_form_item = "form %s -> %s";
inline constexpr const char* dat_no_header = "none";
inline constexpr const char* dat_bytes_item = "bytes %ld to %ld %s -> %s";
inline constexpr const char* dat_byte_item = "byte %ld %s -> %s";
inline constexpr const char* dat_whole_sha1_item = "SHA-1 of the whole file %s -> %s";

// Reading a DAT.
inline constexpr const char* dat_cannot_open = "%s: cannot open the DAT";
inline constexpr const char* dat_not_regular = "%s: the DAT is not a regular file";
inline constexpr const char* dat_cannot_read = "%s: cannot read the DAT";
inline constexpr const char* dat_malformed = "%s:%ld:%ld: not a DAT: %s";
inline constexpr const char* dat_unavailable = "cannot read the DAT: package libexpat1 is missing";
inline constexpr const char* dat_skipped = "%s: %ld roms skipped: %s";
inline constexpr const char* dat_skipped_one = "%s: 1 rom skipped: %s";
inline constexpr const char* dat_skipped_value = "line %ld: %s=\"%s\" not valid";
inline constexpr const char* dat_skipped_missing = "line %ld: no %s";
inline constexpr const char* dat_skipped_too_long = "line %ld: %s too long";
inline constexpr const char* dat_skipped_more = ", ...";
inline constexpr const char* dat_empty = "%s: the DAT holds no rom";

inline constexpr const char* about_rename = "give each image the name a DAT or the header database gives it";
inline constexpr const char* help_rename =
    "  Renames each image found in the DATs (as check --dat finds it) to the rom's\n"
    "  name, or found in the database to its entry's file name, in its own folder.\n"
    "  A \".nes\" ending keeps the image's letter case. Never over an existing file,\n"
    "  never two images to one name (both reported, neither renamed); a name with\n"
    "  a slash, a backslash, a control byte, or only dots is refused. Each rename\n"
    "  goes into the journal; 'tolvane undo FILE' puts the names back.\n";

// rename, and its undo.
inline constexpr const char* rename_line = "%s -> %s%s";
inline constexpr const char* rename_dry_run = " (dry run: not renamed)";
inline constexpr const char* rename_already = " (already as before the run)";
inline constexpr const char* rename_name_taken = "cannot rename it back: %s exists; left as it is";
inline constexpr const char* rename_already_named = "already named so";
inline constexpr const char* rename_exists = "not renamed: %s exists";
inline constexpr const char* rename_same_target = "not renamed: %s is also the name of %s";
inline constexpr const char* rename_unsafe = "not renamed: the name \"%s\" is not safe (%s)";
inline constexpr const char* rename_names_differ = "not renamed: the DAT gives it %ld names: %s";
inline constexpr const char* rename_not_found_dat = "not in the DAT; not renamed";
inline constexpr const char* rename_not_found_db = "not in the database; not renamed";
inline constexpr const char* rename_ambiguous = "ambiguous in the database; not renamed";
inline constexpr const char* rename_failed = "cannot rename it";
inline constexpr const char* rename_changed = "not renamed: the file changed since it was read";
inline constexpr const char* rename_both_sources = "give --dat or --db, not both";
inline constexpr const char* rename_no_source = "give --dat FILE or --db FILE";
inline constexpr const char* rename_summary = "rename: %ld renamed, %ld refused, %ld already named so, %ld not found";
inline constexpr const char* rename_summary_dry = "rename: %ld to rename, %ld refused, %ld already named so, %ld not found";

// Why a name is not safe.
inline constexpr const char* unsafe_empty = "empty";
inline constexpr const char* unsafe_slash = "a slash";
inline constexpr const char* unsafe_backslash = "a backslash";
inline constexpr const char* unsafe_control = "a control byte";
inline constexpr const char* unsafe_dots = "a name of dots";
inline constexpr const char* unsafe_long = "longer than 255 bytes";

}  // namespace tolvane::text

namespace tolvane::text {

// fix --dat.
inline constexpr const char* fix_dat_not_found = "not in the DAT; left as it is";
inline constexpr const char* fix_dat_bad_dump = "a bad dump in the DAT (%s); left as it is";
inline constexpr const char* fix_dat_no_header = "the DAT gives no header and no headered rom of %s to prove one; left as it is";
inline constexpr const char* fix_dat_needs_database = "the DAT gives no header for %s; give --db to build one its headered rom proves";
inline constexpr const char* fix_dat_no_record = "the database has no record for it to build a header from (%s); left as it is";
inline constexpr const char* fix_dat_no_sha1 = "the headered rom of %s has no SHA-1 to prove a header by; left as it is";
inline constexpr const char* fix_dat_unproven =
    "the header built from the database gives a whole-file SHA-1 of %s, the headered DAT's is %s; not written";
inline constexpr const char* fix_dat_cannot_build = "the database's record cannot be written as a header; left as it is";
inline constexpr const char* fix_dat_proven = " (proven by the headered DAT)";

// fix --dat --strip.
inline constexpr const char* fix_header_removed = "header removed";
inline constexpr const char* fix_dat_strip_proven = " (proven by the headerless DAT)";
inline constexpr const char* fix_dat_strip_unproven =
    "the SHA-1 after its header, %s, is no headerless rom's in the DAT; not stripped";
inline constexpr const char* fix_dat_strip_none = "no header, and its SHA-1, %s, is no headerless rom's in the DAT";
inline constexpr const char* fix_dat_strip_short = "less than 16 bytes follow its header; not stripped";
inline constexpr const char* fix_dat_strip_magic =
    "the bytes after its header begin with the iNES magic, and would read as another image; not stripped";
inline constexpr const char* fix_strip_needs_dat = "--strip needs --dat FILE: the DAT proves what is left";
inline constexpr const char* fix_strip_and = "--strip writes no header: give --strip or %s, not both";

}  // namespace tolvane::text
