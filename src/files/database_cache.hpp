#pragma once

// The header database's parsed records kept in a cache file, so that a run reads back what an
// earlier run parsed instead of parsing the XML again. A cache is found by the SHA-1 of the
// database's bytes (never by its name or time), holds the records in their order, the count of
// records skipped and the first of them described, and is read as hostile input: its version,
// the layout of its records, the program that wrote it, its length and a checksum of its content
// are checked, and every length and count in it is bounded by the bytes that follow. A cache
// that fails any check is not used. Writing one never fails the load.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/header_database.hpp"

namespace tolvane {

// Where the caches go: $XDG_CACHE_HOME/tolvane, or $HOME/.cache/tolvane where XDG_CACHE_HOME is
// unset, empty or not an absolute path (as the XDG rules say); none without either.
std::optional<std::string> database_cache_folder(const char* xdg_cache_home, const char* home);

// The cache file's name in its folder for a database of this SHA-1.
std::string database_cache_name(const sha1_value& source);

// The cache's bytes for a database that read whole (outcome ok) from bytes of this SHA-1, read
// at source_path (kept, so that a later cache of the same file replaces this one).
std::vector<std::uint8_t> database_cache_bytes(const database_load& load, const sha1_value& source,
                                               const std::string& source_path);

// What a cache's bytes hold, when they are a whole, sound cache this program wrote for a
// database of this SHA-1: the records (indexed), the count skipped and those described, outcome
// ok. None otherwise.
std::optional<database_load> database_from_cache_bytes(std::span<const std::uint8_t> bytes, const sha1_value& source);

// The cache in folder for a database of this SHA-1, read; none when there is none or it is
// unusable.
std::optional<database_load> read_database_cache(const std::string& folder, const sha1_value& source);

enum class cache_write_outcome { written, cannot_make_folder, cannot_write };

// Writes the cache for load into folder (made 0700 where missing, with the folders above it):
// into a temporary beside it, synced, then renamed into place, so that a reader sees a whole
// cache or none. The older caches written from source_path are removed. The file is created
// 0600.
cache_write_outcome write_database_cache(const std::string& folder, const database_load& load,
                                         const sha1_value& source, const std::string& source_path);

}  // namespace tolvane
