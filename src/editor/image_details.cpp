/*
 * Produces the details text for one file in the listing. image_details reads the header, and
 * either gives a short reason why there is nothing to show or formats the bank counts and mapper,
 * followed by each mark whose test applies. The text is always cut to the caller's buffer.
 */
#include "editor/image_details.hpp"

#include <array>
#include <cstdio>
#include <cstring>

#include "header/byte_file.hpp"
#include "header/image_header.hpp"

namespace tolvane {

// Matches the row format: widths 3, 3 and 6, then two spaces before the first mark.
const char* const image_details_heading = "PRG CHR Mapper  Notes";

namespace {

constexpr std::uint32_t trainer_size = 512;
constexpr std::uint8_t nes2_mask = 0x0C;
constexpr std::uint8_t nes2_form = 0x08;

constexpr const char* unreadable_text = "unreadable";
constexpr const char* not_an_image_text = "not an iNES image";

struct mark {
    const char* text;
    bool (*applies)(const image_header& h, std::uint64_t size);
};

// logical_length leaves the trainer out, so its 512 bytes are added; without them a complete
// trained image would be marked as having extra bytes.
std::uint64_t claimed_length(const image_header& h) {
    return logical_length(h) + (has_flag(h, flag_trainer) ? trainer_size : 0);
}

// Table order is print order. The first two exclude each other, and a file of exactly the claimed
// length gets neither.
constexpr std::array<mark, 5> marks = {{
    {"truncated", [](const image_header& h, std::uint64_t size) { return size < claimed_length(h); }},
    {"extra bytes", [](const image_header& h, std::uint64_t size) { return size > claimed_length(h); }},
    {"trainer", [](const image_header& h, std::uint64_t) { return has_flag(h, flag_trainer); }},
    {"tag", [](const image_header& h, std::uint64_t) { return !tag_is_empty(h); }},
    {"NES 2.0", [](const image_header& h, std::uint64_t) {
         // Both masked bits count: 0x08 matches, while 0x0C, 0x04 and 0x00 do not.
         return (h.bytes[mapper_high_offset] & nes2_mask) == nes2_form;
     }},
}};

void copy_text(char* out, std::size_t capacity, const char* text) {
    std::snprintf(out, capacity, "%s", text);
}

}  // namespace

void image_details(const char* name, std::uint64_t size, char* out, std::size_t capacity) {
    byte_file file;
    image_header h;
    if (!file.open(name, "rb")) {
        copy_text(out, capacity, unreadable_text);
        return;
    }
    file.read_at(0, h.bytes.data(), header_size);  // bytes a short file lacks stay 0
    if (file.read_failed()) {
        copy_text(out, capacity, unreadable_text);
        return;
    }
    file.close();
    if (!has_magic(h)) {
        copy_text(out, capacity, not_an_image_text);
        return;
    }
    int used = std::snprintf(out, capacity, "%3u %3u %6u", prg_bank_count(h), chr_bank_count(h),
                             mapper_number(h));
    const char* separator = "  ";
    for (const mark& m : marks) {
        // snprintf returns the length it wanted, not what fitted. Stopping here keeps capacity -
        // used from wrapping round and out + used inside the buffer.
        if (used < 0 || static_cast<std::size_t>(used) >= capacity) return;
        if (!m.applies(h, size)) continue;
        used += std::snprintf(out + used, capacity - static_cast<std::size_t>(used), "%s%s", separator, m.text);
        separator = ", ";
    }
}

}  // namespace tolvane
