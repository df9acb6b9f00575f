#pragma once

// A file's path in a JSON record: a name that is not UTF-8 cannot be a JSON string as it is, so
// "path" shows it with U+FFFD for each byte that is not, and "path_bytes" holds its exact bytes
// in base64 (null for a UTF-8 name), so that every record leads back to its file.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tolvane {

// RFC 4648 base64, with padding.
std::string base64_of(std::string_view data);

// The "path_bytes" value of path.
nlohmann::ordered_json path_bytes_json(const std::string& path);

}  // namespace tolvane
