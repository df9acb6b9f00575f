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

}  // namespace tolvane::text
