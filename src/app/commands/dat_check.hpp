#pragma once

// Images held against DATs: the DATs of a run read once, each image looked up by the SHA-1 of
// the whole file and of what follows its header (one read for both), and its verdict: ok, its
// header differs from the DAT's, a bad dump, or not in the DAT; and whether its name is the DAT's.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/checksums.hpp"
#include "files/dat_file.hpp"
#include "files/open_image.hpp"
#include "ines/header_record.hpp"

namespace tolvane {

// The DATs of a run, in the order given.
struct dat_set {
    std::vector<dat_file> dats;
    std::vector<std::string> paths;
    dat_needs needs;  // the keys their kinds look up
};

// Reads every DAT; none after telling why one cannot be had ("tolvane: " on standard error). A
// note of the roms skipped is told too.
std::optional<dat_set> dats_for_command(const std::vector<std::string>& paths);

enum class dat_verdict { ok, header_differs, bad_dump, not_found };

struct dat_checked {
    dat_verdict verdict = dat_verdict::not_found;
    std::size_t dat = 0;            // which DAT of the set, when found
    const dat_rom* rom = nullptr;   // the rom found
    dat_key key = dat_key::whole_file;
    dat_keys keys;
    std::string differences;        // header_differs: what differs, in words
    std::string named;              // the image's file name
    bool name_differs = false;      // found, and named otherwise than every rom the key found
    std::vector<std::string> names; // the names of the roms the key found, each once, in order
    // The header the DAT's headered form has, where the DAT gives it or its headered rom proves it.
    std::optional<image_header> dat_header;
    // A headered rom of the same game that the whole file did not match, found beside a
    // headerless match: its checksum proves a header built for the image.
    const dat_rom* headered_rom = nullptr;
};

// The verdict of an image whose keys were taken: image is its header (null: none), path its name.
dat_checked judge_against_dats(const dat_set& set, const dat_keys& keys, const image_header* image,
                               const std::string& path);

// Takes the keys of an opened image (ok, or without the iNES magic) and judges it. again: the
// checksummer read the file last. problem is set, and the verdict not_found, when it cannot be read.
// every: all keys, for JSON, which gives both SHA-1s; known_rest as for take_dat_keys.
dat_checked check_against_dats(const dat_set& set, const opened_image& image, const std::string& path,
                               checksummer& sums, bool again, std::string& problem, bool every = false,
                               const sha1_value* known_rest = nullptr);

// The SHA-1 the whole file would have with header first, then image's bytes from data_start on
// (after its header, or all of a file without one): empty, sha1 set, or why it cannot be had.
std::string sha1_with_header(const opened_image& image, std::uint64_t data_start, const image_header& header,
                             sha1_value& sha1);

// Where only the headered rom's checksum of the whole file failed (header_differs, the DAT giving
// no header): the fields the image's header says otherwise than the header built from record
// (NES 2.0, else iNES) that makes the whole file's SHA-1 the headered rom's, in d.differences.
// Left as it is when no header built from record proves so. problem: why the file could not be read.
void name_fields_by_record(dat_checked& d, const opened_image& image, const header_record& record,
                           std::string& problem);

// The rom of a DAT that may hold checksums after the header (headerless, or of no kind) whose
// SHA-1 is that of what follows the image's header: the rest a strip would leave. Null when none.
const dat_rom* headerless_rom_of(const dat_set& set, const dat_keys& keys);

// "ok (DAT: Alpha (USA))", without the image's name.
std::string dat_verdict_text(const dat_checked& d);
// "named "X.nes"; the DAT names it "Y.nes"", or empty.
std::string dat_name_text(const dat_checked& d);
// Whether the run ends with status 1 for it.
bool dat_fails(const dat_checked& d, bool names);
nlohmann::ordered_json dat_json(const dat_set& set, const dat_checked& d);

// The 16-byte header differences in words: "form iNES -> NES 2.0, mapper 1 -> 4", or the bytes.
std::string header_differences_text(const image_header* image, std::uint64_t image_size, const image_header& dat,
                                    std::uint64_t dat_size);

}  // namespace tolvane
