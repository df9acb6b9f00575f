/*
 * Looks images up in DATs by checksum and turns the match into a verdict, its wording and its
 * JSON. The DATs are loaded once into a set that also says which checksums their kinds call for;
 * each image then has its keys taken and judged against that set. A judgement points at roms
 * inside the set, so the set must outlive it and stay unchanged. Where only a checksum shows that
 * a header is wrong, a later step can build headers from a database record and replace the
 * checksums in the wording with field names.
 */
#include "app/commands/dat_check.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "app/batch/database_session.hpp"
#include "app/texts/database_text.hpp"
#include "app/texts/dat_text.hpp"
#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "app/texts/text_layout.hpp"
#include "files/names.hpp"
#include "ines/forms.hpp"
#include "ines/header_encoding.hpp"

namespace tolvane {

namespace {

using json = nlohmann::ordered_json;

// dat_json indexes this table with the verdict's value, so the order must be that of dat_verdict.
// The assert catches a missing or extra entry, not two that are swapped.
constexpr const char* verdict_names[] = {"ok", "header_differs", "bad_dump", "not_found"};
static_assert(std::size(verdict_names) == static_cast<std::size_t>(dat_verdict::not_found) + 1);
// This table and the two below it are indexed the same way, by dat_key, dat_status and dat_kind:
// an enumerator added or moved there needs the same change here.
constexpr const char* key_names[] = {"whole_file", "after_header"};
constexpr const char* status_names[] = {"good", "verified", "baddump", "nodump"};
constexpr const char* kind_names[] = {"headerless", "headered", "unknown"};
// The digits of a checksum quoted in a line.
constexpr std::size_t quoted_digits = 8;

// Empty only for a load that succeeded. The system's reason is added where opening or reading
// failed, and the place in the file where its text is malformed.
std::string load_problem(const dat_load& load, const std::string& path) {
    switch (load.outcome) {
    case dat_outcome::ok: return "";
    case dat_outcome::cannot_open:
        return with_reason(formatted(text::dat_cannot_open, path.c_str()).c_str(), error_text(load.error));
    case dat_outcome::not_regular: return formatted(text::dat_not_regular, path.c_str());
    case dat_outcome::cannot_read:
        return with_reason(formatted(text::dat_cannot_read, path.c_str()).c_str(), error_text(load.error));
    case dat_outcome::malformed:
        return formatted(text::dat_malformed, path.c_str(), static_cast<long>(load.line), static_cast<long>(load.column),
                         load.message.c_str());
    case dat_outcome::unavailable: return text::dat_unavailable;
    }
    return "";
}

// load.skipped counts the skipped roms, while first_skipped holds descriptions of the first ones.
// With 5 skipped and 3 described, the three are joined by "; " and the closing words for more
// follow.
std::string skipped_note(const dat_load& load, const std::string& path) {
    if (load.skipped == 0) return "";
    std::string described;
    for (const dat_skipped& s : load.first_skipped) {
        if (!described.empty()) described += "; ";
        const auto line = static_cast<long>(s.line);
        switch (s.reason) {
        case dat_skip_reason::bad_value:
            described += formatted(text::dat_skipped_value, line, s.attribute.c_str(), s.value.c_str());
            break;
        case dat_skip_reason::missing: described += formatted(text::dat_skipped_missing, line, s.attribute.c_str()); break;
        case dat_skip_reason::too_long: described += formatted(text::dat_skipped_too_long, line, s.attribute.c_str()); break;
        }
    }
    if (load.skipped > load.first_skipped.size()) described += text::dat_skipped_more;
    if (load.skipped == 1) return formatted(text::dat_skipped_one, path.c_str(), described.c_str());
    return formatted(text::dat_skipped, path.c_str(), static_cast<long>(load.skipped), described.c_str());
}

// Eight digits are the first four bytes: enough to tell two checksums apart in a line, not to
// identify a file.
std::string short_hex(std::span<const std::uint8_t> bytes) {
    return hex_text(bytes, hex_case::lower).substr(0, quoted_digits);
}

// A rom of the same game in a DAT of the whole file, beside a match on what follows the header.
const dat_rom* headered_form_of(const dat_set& set, const dat_rom& found, std::uint64_t rest_size) {
    for (const dat_file& dat : set.dats) {
        if (dat.kind == dat_kind::headerless) continue;
        for (const dat_rom& r : dat.roms()) {
            // A DAT of unknown kind can hold the headerless match itself, so that rom is passed
            // over by its address; another rom of the game in the same DAT still counts.
            if (&r == &found || r.game != found.game) continue;
            // In a DAT of either kind, only a rom the header longer is the headered form.
            if (dat.kind == dat_kind::unknown && r.size != rest_size + header_size) continue;
            return &r;
        }
    }
    return nullptr;
}

// Quotes the kind of checksum the DAT's rom carries, SHA-1 before CRC32, with the image's own
// value first and the DAT's second.
std::string whole_checksum_text(const dat_keys& keys, const dat_rom& headered) {
    if (headered.sha1) return formatted(text::dat_whole_sha1_item, short_hex(keys.whole_sha1).c_str(),
                                        short_hex(*headered.sha1).c_str());
    return formatted(text::dat_whole_sha1_item, crc32_text(keys.whole_crc32).c_str(),
                     crc32_text(headered.crc32.value_or(0)).c_str());
}

}  // namespace

// All or nothing: the first DAT that fails to load ends the run's set, as a verdict of "not found"
// would mean little with a DAT left out. Skipped roms and an empty DAT are only told, and loading
// goes on.
std::optional<dat_set> dats_for_command(const std::vector<std::string>& paths) {
    dat_set set;
    for (const std::string& path : paths) {
        dat_load load = load_dat(path);
        if (load.outcome != dat_outcome::ok) {
            tell_database_problem(load_problem(load, path));
            return std::nullopt;
        }
        const std::string note = skipped_note(load, path);
        if (!note.empty()) tell_database_problem(note);
        if (load.dat.roms().empty()) tell_database_problem(formatted(text::dat_empty, path.c_str()));
        // The notes above read load, so the DAT is moved out of it only now. dats and paths grow
        // together: one index serves both.
        set.dats.push_back(std::move(load.dat));
        set.paths.push_back(path);
    }
    // Only the keys the kinds look up: a headered DAT's rom pairs with a headerless match, which
    // the after-header key finds.
    const auto any = [&](auto test) { return std::any_of(set.dats.begin(), set.dats.end(), test); };
    // A DAT of unknown kind sets both this flag and the next, as its roms may have either form. A
    // run with headered DATs alone leaves after_header unset.
    set.needs.whole = any([](const dat_file& d) { return d.kind != dat_kind::headerless; });
    set.needs.after_header = any([](const dat_file& d) { return d.kind != dat_kind::headered; });
    set.needs.crc32 = any([](const dat_file& d) { return d.has_crc32_only(); });
    return set;
}

// Compares in three steps, each in words: the form, the decoded cartridge fields, and the raw
// bytes only when the first two found nothing. An image without a header gets the form item alone.
// Empty means the two headers are identical.
std::string header_differences_text(const image_header* image, std::uint64_t image_size, const image_header& dat,
                                    std::uint64_t dat_size) {
    const header_form dat_form = form_of(dat, dat_size);
    if (image == nullptr) return formatted(text::dat_form_item, text::dat_no_header, form_name(dat_form));
    std::vector<std::string> items;
    const header_form image_form = form_of(*image, image_size);
    if (image_form != dat_form) items.push_back(formatted(text::dat_form_item, form_name(image_form), form_name(dat_form)));
    const header_facts image_facts = decode_header(*image, image_size);
    const header_facts dat_facts = decode_header(dat, dat_size);
    const std::vector<field_difference> fields =
        cartridge_differences(image_facts.cart, dat_facts.cart);
    if (!fields.empty()) items.push_back(differences_text(fields));
    if (items.empty()) {
        // The same fields, other bytes: those bytes.
        std::size_t first = 0;
        while (first < header_size && image->bytes[first] == dat.bytes[first]) ++first;
        // Searched from the end, so one range spans every difference: with bytes 6 and 9
        // differing, bytes 6 to 9 are quoted, the equal 7 and 8 among them. For identical headers
        // first is already 16, this loop does not run, and the text is empty.
        std::size_t last = header_size - 1;
        while (last > first && image->bytes[last] == dat.bytes[last]) --last;
        if (first == header_size) return "";
        const auto part = [&](const image_header& h) {
            return hex_text(std::span(h.bytes).subspan(first, last - first + 1), hex_case::upper, " ");
        };
        items.push_back(first == last ? formatted(text::dat_byte_item, static_cast<long>(first), part(*image).c_str(),
                                                  part(dat).c_str())
                                      : formatted(text::dat_bytes_item, static_cast<long>(first),
                                                  static_cast<long>(last), part(*image).c_str(), part(dat).c_str()));
    }
    std::string all;
    for (const std::string& item : items) {
        if (!all.empty()) all += ", ";
        all += item;
    }
    return all;
}

// Starts from the default verdict, not_found, and looks for a match in two passes. A match is then
// tested in order: a bad dump first, then a whole-file match, then the header the DAT gives, and
// last a headered rom of the same game.
dat_checked judge_against_dats(const dat_set& set, const dat_keys& keys, const image_header* image,
                               const std::string& path) {
    dat_checked d;
    d.keys = keys;
    d.named = path.substr(entry_start(path.c_str()));
    std::vector<std::size_t> roms;
    // The whole file first in every DAT that holds it, then what follows the header.
    for (const dat_key key : {dat_key::whole_file, dat_key::after_header}) {
        // The search ends at the first DAT with a match, so the order in which the DATs were given
        // decides between them. d.dat and d.key are rewritten at each DAT tried and mean something
        // only once roms is filled.
        for (std::size_t i = 0; i < set.dats.size() && roms.empty(); ++i) {
            const dat_file& dat = set.dats[i];
            // The whole file is not looked up in a headerless DAT, nor the rest in a headered one.
            // A DAT of unknown kind is tried in both passes.
            if (dat.kind == (key == dat_key::whole_file ? dat_kind::headerless : dat_kind::headered)) continue;
            roms = key == dat_key::whole_file ? roms_with(dat, keys.whole_sha1, keys.whole_crc32, keys.whole_size)
                                              : roms_with(dat, keys.rest_sha1, keys.rest_crc32, keys.rest_size);
            d.dat = i;
            // A file without a header is what follows one.
            d.key = keys.has_header ? key : dat_key::after_header;
        }
        if (!roms.empty()) break;
    }
    if (roms.empty()) return d;
    const dat_file& dat = set.dats[d.dat];
    // Several roms can share one checksum. The one named like the image is preferred, so a file
    // with any of their names does not count as misnamed; otherwise the first rom stands for them.
    const auto named_so = std::find_if(roms.begin(), roms.end(), [&](std::size_t i) { return dat.rom(i).name == d.named; });
    d.name_differs = named_so == roms.end();
    for (const std::size_t i : roms) {
        if (std::find(d.names.begin(), d.names.end(), dat.rom(i).name) == d.names.end()) d.names.push_back(dat.rom(i).name);
    }
    // A pointer into set, not a copy.
    d.rom = &dat.rom(named_so != roms.end() ? *named_so : roms.front());
    const dat_rom& rom = *d.rom;

    // Decided before any header is compared: a right header does not make a bad dump good.
    if (rom.status == dat_status::baddump || rom.status == dat_status::nodump) {
        d.verdict = dat_verdict::bad_dump;
        return d;
    }
    d.verdict = dat_verdict::ok;
    // A whole-file match covers the header's bytes too, so nothing is left to compare. A file
    // without a header does not end here, since its key was set to after_header above, and it can
    // still be told that it lacks the header the DAT expects.
    if (d.key == dat_key::whole_file) return d;
    if (rom.header) {
        d.dat_header = rom.header;
        // dat_header is kept even when the bytes agree. The size passed for the DAT's side is that
        // of the file with a header, the rest plus 16 bytes, whether or not the image has one.
        if (image == nullptr || image->bytes != rom.header->bytes) {
            d.verdict = dat_verdict::header_differs;
            d.differences = header_differences_text(image, keys.whole_size, *rom.header, keys.rest_size + header_size);
        }
        return d;
    }
    // For an image with a header, the first pass has already missed in every DAT that could hold
    // the whole file, so a headered rom of this game means that the header is what differs.
    // Without such a rom there is nothing to hold the header against, and the verdict stays ok.
    d.headered_rom = headered_form_of(set, rom, keys.rest_size);
    if (d.headered_rom != nullptr) {
        d.verdict = dat_verdict::header_differs;
        d.differences = whole_checksum_text(keys, *d.headered_rom);
    }
    return d;
}

// problem is written only on failure, so the caller hands in an empty string and reads it before
// the verdict: a failed read also returns not_found.
dat_checked check_against_dats(const dat_set& set, const opened_image& image, const std::string& path,
                               checksummer& sums, bool again, std::string& problem, bool every,
                               const sha1_value* known_rest) {
    const bool has_header = image.outcome == image_outcome::ok;
    dat_needs needs = every ? dat_needs{} : set.needs;
    // CRC32s only where a rom without a SHA-1 has one of the file's two sizes.
    if (needs.crc32 && !every) {
        // The size is tested first because the subtraction is unsigned and would wrap for a file
        // shorter than a header. An image of 40976 bytes with a header is looked up as 40976 and
        // as 40960.
        const std::uint64_t rest = has_header && image.size > header_size ? image.size - header_size : image.size;
        needs.crc32 = std::any_of(set.dats.begin(), set.dats.end(), [&](const dat_file& d) {
            return d.has_crc32_only(image.size) || d.has_crc32_only(rest);
        });
    }
    const dat_keys_read read = take_dat_keys(sums, image.file.get(), image.size, has_header, again, needs, known_rest);
    if (read.outcome != checksum_outcome::ok) {
        problem = checksum_problem_text(read.outcome, read.error, image.size, read.bytes_read);
        return {};
    }
    return judge_against_dats(set, read.keys, has_header ? &image.header : nullptr, path);
}

std::string sha1_with_header(const opened_image& image, std::uint64_t data_start, const image_header& header,
                             sha1_value& sha1) {
    // Keeps the unsigned subtraction below from wrapping into a huge buffer.
    if (data_start > image.size) return text::convert_source_ended;
    std::vector<std::uint8_t> rest(image.size - data_start);
    const ssize_t got = read_at(image.file.get(), data_start, rest);
    if (got < 0) return with_reason(text::batch_cannot_read, error_text(errno));
    // Fewer bytes than the size taken at opening means that the file has since become shorter; a
    // digest of what was read would belong to no whole file.
    if (static_cast<std::uint64_t>(got) != rest.size()) return text::convert_source_ended;
    // Hashed as two parts in sequence, which gives the digest of the joined file without writing
    // it or copying the rest behind a header.
    const std::array<std::span<const std::uint8_t>, 2> parts = {std::span<const std::uint8_t>(header.bytes),
                                                                std::span<const std::uint8_t>(rest)};
    if (sha1_of_parts(parts, sha1) != checksum_outcome::ok) return text::sha1_failed;
    return "";
}

void name_fields_by_record(dat_checked& d, const opened_image& image, const header_record& record,
                           std::string& problem) {
    // Nothing to do where the DAT gave its header, as the fields are already named, or where the
    // headered rom has no SHA-1 to prove a built header with.
    if (d.verdict != dat_verdict::header_differs || d.dat_header || d.headered_rom == nullptr ||
        !d.headered_rom->sha1) {
        return;
    }
    const bool has_header = image.outcome == image_outcome::ok;
    // NES 2.0 is tried before iNES, and the first header that gives the rom's SHA-1 ends the
    // search. A form that cannot hold the record yields no header and is passed over.
    for (const encoded_header& built : {encode_nes2(record.cart), encode_ines(record.cart)}) {
        if (!built.header) continue;
        sha1_value sha1{};
        // Set anew on each try, to empty when the digest was had. After a failure d.differences
        // still holds the checksums.
        problem = sha1_with_header(image, has_header ? header_size : 0, *built.header, sha1);
        if (!problem.empty()) return;
        if (sha1 != *d.headered_rom->sha1) continue;
        const std::string fields = header_differences_text(has_header ? &image.header : nullptr, image.size,
                                                           *built.header, d.keys.rest_size + header_size);
        if (!fields.empty()) d.differences = fields;
        return;
    }
}

// Goes by SHA-1 alone, so a rom listed with only a CRC32 is not found. The DATs looked at are of
// the kinds that make dats_for_command ask for the key after the header.
const dat_rom* headerless_rom_of(const dat_set& set, const dat_keys& keys) {
    for (const dat_file& dat : set.dats) {
        if (dat.kind == dat_kind::headered) continue;
        const std::vector<std::size_t> found = dat.with_sha1(keys.rest_sha1);
        if (!found.empty()) return &dat.rom(found.front());
    }
    return nullptr;
}

std::string dat_verdict_text(const dat_checked& d) {
    const char* game = d.rom != nullptr ? d.rom->game.c_str() : "";
    switch (d.verdict) {
    case dat_verdict::ok: return formatted(text::dat_ok, game);
    case dat_verdict::header_differs: return formatted(text::dat_header_differs, d.differences.c_str(), game);
    case dat_verdict::bad_dump: return formatted(text::dat_bad_dump, game);
    case dat_verdict::not_found: return text::dat_not_found;
    }
    return "";
}

std::string dat_name_text(const dat_checked& d) {
    if (d.rom == nullptr || !d.name_differs) return "";
    return formatted(text::dat_name_differs, d.named.c_str(), d.rom->name.c_str());
}

// A verdict other than ok fails in any case; a differing name fails an otherwise good image only
// when names is set.
bool dat_fails(const dat_checked& d, bool names) {
    return d.verdict != dat_verdict::ok || (names && d.name_differs);
}

json dat_json(const dat_set& set, const dat_checked& d) {
    const bool found = d.rom != nullptr;
    const dat_file* dat = found ? &set.dats[d.dat] : nullptr;
    // Each key is present in every result, null where no rom was found. The conditionals evaluate
    // only the branch taken, so dat and d.rom are not followed when null. Both SHA-1s are written
    // as they stand in the keys, so the check must have run with every set.
    return json{
        {"verdict", verdict_names[static_cast<std::size_t>(d.verdict)]},
        {"dat", found ? json(dat->name) : json(nullptr)},
        {"dat_kind", found ? json(kind_names[static_cast<std::size_t>(dat->kind)]) : json(nullptr)},
        {"game", found ? json(d.rom->game) : json(nullptr)},
        {"rom", found ? json(d.rom->name) : json(nullptr)},
        {"status", found ? json(status_names[static_cast<std::size_t>(d.rom->status)]) : json(nullptr)},
        {"matched_by", found ? json(key_names[static_cast<std::size_t>(d.key)]) : json(nullptr)},
        {"differences", d.verdict == dat_verdict::header_differs ? json(d.differences) : json(nullptr)},
        {"name_differs", d.name_differs},
        {"sha1", hex_text(d.keys.whole_sha1, hex_case::lower)},
        {"headerless_sha1", hex_text(d.keys.rest_sha1, hex_case::lower)},
    };
}

}  // namespace tolvane
