#pragma once

// Both conversions: one run of checks and writes, shared by F7/F8 and the fam and pasofami
// subcommands, which differ only in how they tell the user (a screen and a pause, or one line
// per image and messages on standard error).

#include <cstdint>
#include <span>
#include <vector>

#include "files/conversion_outputs.hpp"
#include "files/names.hpp"
#include "files/open_image.hpp"
#include "files/user_output.hpp"
#include "ines/losses.hpp"

namespace tolvane {

enum class conversion_kind { fam, pasofami };

// Why a conversion was refused before any output was created or emptied.
enum class refusal {
    output_name_too_long,    // an output name would be longer than the run's limits (size: how long)
    trained,                 // the image has a trainer
    no_prg,                  // the header claims no PRG ROM
    sizes_in_exponent_form,  // a ROM size is in NES 2.0's exponent form, not in banks
    too_many_banks,          // more than 255 banks of PRG or CHR
    no_fam_layout,           // FAM: the image fits none of the layouts
    output_is_source,        // an output would be the image itself
    source_too_short,        // the file holds fewer bytes than its header claims
    output_refused,          // an output the user named cannot be written (output_kind says why)
    outputs_one_file,        // two outputs the user named lead to one file (other and output)
};

struct refusal_details {
    refusal why = refusal::output_name_too_long;
    const file_name* output = nullptr;  // output_is_source: which one
    const file_name* other = nullptr;   // outputs_one_file: the earlier of the two
    std::uint64_t size = 0;             // source_too_short: the file's size; output_name_too_long: the limit
    // output_refused: what the output named (output) is; file when the outputs lie in different
    // folders; cannot_resolve's reason.
    user_output_kind output_kind = user_output_kind::file;
    int output_error = 0;
    std::uint64_t claimed = 0;          // ...and what its header claims
    unsigned prg_banks = 0;             // too_many_banks: the counts
    unsigned chr_banks = 0;
};

// What a run tells its user, in the order it happens. Each run ends in exactly one of
// source_failed, refused, write_failed or converted.
class conversion_presenter {
public:
    // The outputs the image would give, before the image is opened.
    virtual void outputs_named(std::span<const file_name> outputs) = 0;
    // The image could not be opened, or is no image.
    virtual void source_failed(const opened_image& source) = 0;
    // The image as read from disk, before any check on it.
    virtual void source_read(const opened_image& source) = 0;
    virtual void refused(const refusal_details& details) = 0;
    // outputs: the one being written, or every one when putting them in place failed.
    virtual void write_failed(std::span<const file_name> outputs, const write_result& r) = 0;
    // Every output of the source was written; these are the files, and what they leave out.
    virtual void converted(std::span<const file_name> written, const opened_image& source,
                           const std::vector<loss>& lost) = 0;

protected:
    ~conversion_presenter() = default;
};

// The outputs of a run: beside the image under its name (derived), within limits; or, for a
// subcommand's -o, named by the user (fam: the file, pasofami: the base its three extensions
// follow), each resolved by resolve_user_output and all in one folder.
struct conversion_outputs {
    name_limits limits = prompt_name_limits;
    const std::string* named = nullptr;
};

// Runs one conversion of the image as stored on disk; true when it was converted.
bool run_conversion(conversion_kind kind, const file_name& image, conversion_presenter& presenter,
                    const conversion_outputs& outputs = {});

}  // namespace tolvane
