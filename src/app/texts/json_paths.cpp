/*
 * Packs bytes into 24-bit groups and writes each as four base64 characters; a path goes through
 * this only when is_utf8 rejects it.
 */
#include "app/texts/json_paths.hpp"

#include <algorithm>
#include <cstdint>

#include "terminal/render.hpp"

namespace tolvane {

std::string base64_of(std::string_view data) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t left = std::min<std::size_t>(3, data.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            // Without the cast, a negative char would set the bits of the bytes before it.
            group = (group << 8) | (j < left ? static_cast<std::uint8_t>(data[i + j]) : 0u);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            // Bytes left plus one gives the digits: "Ma" has left 2, so "TWE" and one '='.
            text += j <= left ? digits[(group >> (18 - 6 * j)) & 0x3F] : '=';
        }
    }
    return text;
}

nlohmann::ordered_json path_bytes_json(const std::string& path) {
    return is_utf8(path) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(base64_of(path));
}

}  // namespace tolvane
