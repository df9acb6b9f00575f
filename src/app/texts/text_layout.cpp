#include "app/texts/text_layout.hpp"

#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <string_view>

#include "terminal/console.hpp"

namespace tolvane {

namespace {

constexpr std::string_view upper_digits = "0123456789ABCDEF";
constexpr std::string_view lower_digits = "0123456789abcdef";
constexpr const char* cut_mark = "~";

// A name as the characters it is made of, each with the columns it takes.
struct characters {
    std::vector<std::string_view> parts;
    std::vector<std::size_t> widths;
    std::size_t total = 0;
};

characters characters_of(const std::string& text) {
    characters c;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        // A character ends where the next one starts: at a byte that is no UTF-8 continuation.
        if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        const std::string_view part(text.data() + start, i - start);
        c.parts.push_back(part);
        c.widths.push_back(text_columns(part));
        c.total += c.widths.back();
        start = i;
    }
    return c;
}

std::size_t common_start(const characters& a, const characters& b) {
    std::size_t n = 0;
    while (n < a.parts.size() && n < b.parts.size() && a.parts[n] == b.parts[n]) ++n;
    return n;
}

std::size_t common_end(const characters& a, const characters& b) {
    std::size_t n = 0;
    while (n < a.parts.size() && n < b.parts.size() &&
           a.parts[a.parts.size() - 1 - n] == b.parts[b.parts.size() - 1 - n]) {
        ++n;
    }
    return n;
}

// For each name, the most characters it shares at its start (or, with at_end, at its end) with
// any other: found among its neighbours once the names are sorted by those characters.
std::vector<std::size_t> most_shared(const std::vector<characters>& names, bool at_end) {
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto before = [&](std::size_t a, std::size_t b) {
        const characters& x = names[a];
        const characters& y = names[b];
        if (!at_end) return std::lexicographical_compare(x.parts.begin(), x.parts.end(), y.parts.begin(), y.parts.end());
        return std::lexicographical_compare(x.parts.rbegin(), x.parts.rend(), y.parts.rbegin(), y.parts.rend());
    };
    std::sort(order.begin(), order.end(), before);
    std::vector<std::size_t> shared(names.size(), 0);
    for (std::size_t i = 1; i < order.size(); ++i) {
        const characters& a = names[order[i - 1]];
        const characters& b = names[order[i]];
        const std::size_t n = at_end ? common_end(a, b) : common_start(a, b);
        shared[order[i - 1]] = std::max(shared[order[i - 1]], n);
        shared[order[i]] = std::max(shared[order[i]], n);
    }
    return shared;
}

std::size_t columns_of(const characters& c, std::size_t from, std::size_t to) {
    return std::accumulate(c.widths.begin() + static_cast<std::ptrdiff_t>(from),
                           c.widths.begin() + static_cast<std::ptrdiff_t>(to), std::size_t{0});
}

// The characters from..to of a name, and their columns.
struct kept_part {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t used = 0;
};

// The characters from the start of a name that fit room.
kept_part leading_part(const characters& c, std::size_t room) {
    kept_part head;
    while (head.to < c.parts.size() && head.used + c.widths[head.to] <= room) head.used += c.widths[head.to++];
    return head;
}

// The characters that end at (before) end and fit room, reaching back no further than floor; a
// mark without width does not begin it, where it would join the '~' before it.
kept_part part_ending_at(const characters& c, std::size_t end, std::size_t floor, std::size_t room) {
    kept_part part{end, end, 0};
    while (part.from > floor && part.used + c.widths[part.from - 1] <= room) part.used += c.widths[--part.from];
    while (part.from < part.to && c.widths[part.from] == 0) ++part.from;
    return part;
}

std::string text_of(const characters& c, const kept_part& part) {
    std::string text;
    for (std::size_t i = part.from; i < part.to; ++i) text += c.parts[i];
    return text;
}

// Parts of a name side by side, with a '~' where characters between them are left out.
std::string joined(const characters& c, std::initializer_list<kept_part> parts) {
    std::string text;
    std::size_t next = 0;
    for (const kept_part& part : parts) {
        if (part.from > next) text += cut_mark;
        text += text_of(c, part);
        next = part.to;
    }
    if (next < c.parts.size()) text += cut_mark;
    return text;
}

// A name cut twice to width columns: its start, the characters up to the one at differs (where
// it parts from the names that share its start), and its end, each of a third of the room or so;
// what the middle leaves goes to the end. Empty where width is too small for three parts.
std::string cut_around(const characters& c, std::size_t width, std::size_t differs) {
    const std::size_t n = c.parts.size();
    constexpr std::size_t marks = 2;
    if (differs >= n || width < marks + c.widths[differs] + 2) return "";
    const std::size_t room = width - marks;
    const std::size_t head_room = room / 3;
    const std::size_t tail_room = room / 3;
    const kept_part head = leading_part(c, head_room);
    if (head.to > differs) return "";
    // The marks without width after it belong to it.
    std::size_t end = differs + 1;
    while (end < n && c.widths[end] == 0) ++end;
    if (end >= n) return "";
    const kept_part middle = part_ending_at(c, end, head.to, room - head.used - tail_room);
    if (middle.from > differs) return "";
    const kept_part tail = part_ending_at(c, n, middle.to, room - head.used - middle.used);
    return joined(c, {head, middle, tail});
}

// One name cut in the middle to width columns (at least 1). shared_start and shared_end: the
// characters it has in common with another name at its start and its end; one more than that
// on either side tells it apart. Where one cut cannot keep either and still keep a little of the
// other end, a second one keeps the character at shared_start.
std::string cut_characters(const characters& c, std::size_t width, std::size_t shared_start,
                              std::size_t shared_end) {
    const std::size_t n = c.parts.size();
    const std::size_t room = width - 1;  // for the characters, besides the mark
    const std::size_t head_needs = columns_of(c, 0, std::min(shared_start + 1, n));
    const std::size_t tail_needs = columns_of(c, n - std::min(shared_end + 1, n), n);
    const std::size_t least_kept = std::min(room / 4, std::size_t{4});
    if (head_needs + least_kept > room && tail_needs + least_kept > room) {
        std::string twice = cut_around(c, width, shared_start);
        if (!twice.empty()) return twice;
    }
    std::size_t head_room = (room + 1) / 2;
    if (head_needs > head_room && tail_needs > room - head_room) {
        if (head_needs <= room) {
            head_room = head_needs;
        } else if (tail_needs <= room) {
            head_room = room - tail_needs;
        }
    }
    std::string head;
    std::size_t used = 0;
    std::size_t first = 0;
    for (; first < n && used + c.widths[first] <= head_room; ++first) {
        used += c.widths[first];
        head += c.parts[first];
    }
    // What the head leaves (a wide character that did not fit) goes to the tail.
    std::size_t last = n;
    std::size_t tail_used = 0;
    while (last > first && tail_used + c.widths[last - 1] <= room - used) {
        tail_used += c.widths[last - 1];
        --last;
    }
    while (last < n && c.widths[last] == 0) ++last;  // a mark does not join the '~'
    std::string tail;
    for (std::size_t i = last; i < n; ++i) tail += c.parts[i];
    return head + cut_mark + tail;
}

}  // namespace

std::size_t columns(const std::string& text) { return text_columns(text); }

std::string padded(std::string text, std::size_t width, bool right) {
    const std::size_t shown = columns(text);
    if (shown >= width) return text;
    const std::string fill(width - shown, ' ');
    return right ? fill + text : text + fill;
}

std::string with_thousands(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string compact_size(std::uint64_t bytes) {
    constexpr std::uint64_t kilobyte = 1024;
    constexpr std::uint64_t megabyte = 1024 * 1024;
    if (bytes == 0) return "0";
    if (bytes % megabyte == 0) return std::to_string(bytes / megabyte) + "M";
    if (bytes % kilobyte == 0) return std::to_string(bytes / kilobyte) + "K";
    return std::to_string(bytes) + "B";
}

std::size_t window_width() {
    if (!console_facts().output_is_terminal) return no_limit;
    const int window = terminal_columns();
    if (window <= 0) return no_limit;
    return window > 1 ? static_cast<std::size_t>(window - 1) : 1;
}

std::string cut_end(const std::string& text, std::size_t width) {
    if (width == no_limit || columns(text) <= width) return text;
    if (width == 0) return "";
    return std::string(leading_columns(text, width - 1)) + cut_mark;
}

std::string cut_start(const std::string& text, std::size_t width) {
    if (width == no_limit || columns(text) <= width) return text;
    if (width == 0) return "";
    std::string cut = cut_mark;
    cut += trailing_columns(text, width - 1);
    return cut;
}

std::vector<std::string> cut_names(const std::vector<std::string>& names, std::size_t width) {
    if (width == no_limit) return names;
    std::vector<characters> split;
    for (const std::string& name : names) split.push_back(characters_of(name));
    const std::vector<std::size_t> starts = most_shared(split, false);
    const std::vector<std::size_t> ends = most_shared(split, true);
    std::vector<std::string> cut;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (split[i].total <= width) {
            cut.push_back(padded(names[i], width, false));
        } else if (width == 0) {
            cut.emplace_back();
        } else {
            cut.push_back(padded(cut_characters(split[i], width, starts[i], ends[i]), width, false));
        }
    }
    return cut;
}

std::string hex_text(std::span<const std::uint8_t> bytes, hex_case letters, std::string_view between) {
    const std::string_view digits = letters == hex_case::upper ? upper_digits : lower_digits;
    std::string text;
    for (const std::uint8_t b : bytes) {
        if (!text.empty()) text += between;
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

std::string crc32_text(std::uint32_t crc) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                                  static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
    return hex_text(bytes, hex_case::lower);
}

std::string cut_in_the_middle(const std::string& text, std::size_t width) {
    if (width == no_limit || columns(text) <= width) return text;
    if (width == 0) return "";
    return cut_characters(characters_of(text), width, 0, 0);
}

namespace {

constexpr std::size_t least_tail_columns = 8;  // a name cut shorter says nothing
constexpr const char* item_separator = ", ";
constexpr const char* more_items = "+%ld more";

}  // namespace

std::vector<std::string> fitted_items(const std::string& lead, const std::vector<std::string>& items,
                                      const std::string& tail, std::size_t width, std::size_t max_lines) {
    if (max_lines == 0) return {};
    // A lead wider than a line keeps its first words (the verdict).
    const std::string lead_shown = columns(lead) > width ? cut_end(lead, width) : lead;
    std::vector<std::string> lines(1, lead_shown);
    // How many items each line holds, to take some back for "+N more".
    std::vector<std::size_t> counts(1, 0);
    std::size_t placed = 0;
    for (; placed < items.size(); ++placed) {
        const std::string item = columns(items[placed]) > width ? cut_end(items[placed], width) : items[placed];
        std::string& line = lines.back();
        const std::string joined = counts.back() == 0 ? line + item : line + item_separator + item;
        if (columns(joined) <= width) {
            line = joined;
            ++counts.back();
            continue;
        }
        if (lines.size() == max_lines) break;
        lines.push_back(item);
        counts.push_back(1);
    }
    if (placed < items.size()) {
        // The last line ends in "+N more", taking back items from it until that fits.
        std::size_t left = items.size() - placed;
        while (true) {
            const std::string more = formatted(more_items, static_cast<long>(left));
            std::string line = lines.size() == 1 ? lead_shown : std::string();
            const std::size_t first = placed - counts.back();
            for (std::size_t i = first; i < placed; ++i) {
                const std::string item = columns(items[i]) > width ? cut_end(items[i], width) : items[i];
                line += (i == first ? "" : item_separator) + item;
            }
            const std::string with_more = counts.back() == 0 ? line + more : line + item_separator + more;
            if (columns(with_more) <= width || counts.back() == 0) {
                lines.back() = columns(with_more) <= width ? with_more : cut_end(with_more, width);
                break;
            }
            --counts.back();
            --placed;
            ++left;
        }
    }
    if (tail.empty()) return lines;
    const bool spaced = !lines.back().empty() && lines.back().back() != ' ';
    const std::string spaced_tail = (spaced ? " " : "") + tail;
    if (columns(lines.back()) + columns(spaced_tail) <= width) {
        lines.back() += spaced_tail;
    } else if (lines.size() < max_lines && columns(tail) <= width) {
        lines.push_back(tail);
    } else {
        const std::size_t used = columns(lines.back()) + (spaced ? 1 : 0);
        const std::size_t room = width > used ? width - used : 0;
        if (room >= least_tail_columns) {
            if (spaced) lines.back() += ' ';
            lines.back() += cut_in_the_middle(tail, room);
        }
    }
    return lines;
}

bool parse_decimal(std::string_view text, unsigned highest, unsigned& number) {
    if (text.empty()) return false;
    unsigned long parsed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        parsed = parsed * 10 + static_cast<unsigned long>(c - '0');
        if (parsed > highest) return false;
    }
    number = static_cast<unsigned>(parsed);
    return true;
}

}  // namespace tolvane
