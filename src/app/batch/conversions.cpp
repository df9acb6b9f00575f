#include "app/batch/conversions.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>



namespace tolvane {

namespace {

struct output_file {
    const char* extension;
    pasofami_part part;  // the Pasofami set's: which file of it
};
constexpr std::array<output_file, 1> fam_outputs = {{{".FAM", pasofami_part::prm}}};
constexpr std::array<output_file, 3> pasofami_outputs = {{
    {".PRM", pasofami_part::prm},
    {".PRG", pasofami_part::prg},
    {".CHR", pasofami_part::chr},
}};

std::span<const output_file> outputs_of(conversion_kind kind) {
    if (kind == conversion_kind::fam) return fam_outputs;
    return pasofami_outputs;
}

// What the checks look at: the image as opened, and the outputs it would give.
struct check_input {
    conversion_kind kind;
    const file_name& image;
    const opened_image& source;
    std::span<const file_name> outputs;
};

bool bank_fit_is(const check_input& in, bank_count_fit fit) { return in.source.facts.bank_fit == fit; }

// The checks that can refuse an image once it is open, before any output is created, in the
// order they run; each conversion runs those marked for it.
struct conversion_check {
    refusal why;
    bool for_fam;
    bool for_pasofami;
    bool (*refuses)(const check_input& in, refusal_details& details);
};

constexpr std::array<conversion_check, 7> conversion_checks = {{
    // Its banks would be copied with the trainer in front and the last bank cut short.
    {refusal::trained, true, true,
     [](const check_input& in, refusal_details&) { return in.source.facts.cart.trainer; }},
    {refusal::no_prg, true, true,
     [](const check_input& in, refusal_details&) { return in.source.facts.prg.bytes == 0; }},
    // Both outputs count banks in one byte each.
    {refusal::sizes_in_exponent_form, true, true,
     [](const check_input& in, refusal_details&) { return bank_fit_is(in, bank_count_fit::exponent_form); }},
    {refusal::too_many_banks, true, true,
     [](const check_input& in, refusal_details& d) {
         d.prg_banks = in.source.facts.prg.banks;
         d.chr_banks = in.source.facts.chr.banks;
         return bank_fit_is(in, bank_count_fit::too_many_banks);
     }},
    {refusal::no_fam_layout, true, false,
     [](const check_input& in, refusal_details&) { return classify_source(in.source.facts) == fam_layout::none; }},
    {refusal::output_is_source, true, true,
     [](const check_input& in, refusal_details& d) {
         for (const file_name& output : in.outputs) {
             if (output_is_source(in.image, output)) {
                 d.output = &output;
                 return true;
             }
         }
         return false;
     }},
    {refusal::source_too_short, true, true,
     [](const check_input& in, refusal_details& d) {
         d.size = in.source.size;
         d.claimed = in.source.facts.claimed_length;
         return in.source.facts.has(verdict::truncated);
     }},
}};

// The first check that refuses, told to the presenter; false when one did.
bool passes_checks(const check_input& in, conversion_presenter& presenter) {
    for (const conversion_check& check : conversion_checks) {
        if (!(in.kind == conversion_kind::fam ? check.for_fam : check.for_pasofami)) continue;
        refusal_details details{check.why};
        if (check.refuses(in, details)) {
            presenter.refused(details);
            return false;
        }
    }
    return true;
}

write_result write_output(conversion_kind kind, const opened_image& source, const output_file& file,
                          const file_name& name, output_set& outputs) {
    if (kind == conversion_kind::fam) {
        return write_fam_file(source, classify_source(source.facts), name, outputs);
    }
    return write_pasofami_file(source, file.part, name, outputs);
}

bool is_written(conversion_kind kind, const opened_image& source, const output_file& file) {
    return kind == conversion_kind::fam || pasofami_has_part(source.header, file.part);
}

// The output the user named: for fam the name itself, for pasofami the base and the extension;
// shown as given, written where resolve_user_output leads. False when it does not fit.
bool named_output(conversion_kind kind, const std::string& named, const char* extension, file_name& output) {
    const std::string given = kind == conversion_kind::fam ? named : named + extension;
    const std::string entry = given.substr(entry_start(given.c_str()));
    if (entry.size() > system_name_limits.entry) return false;
    const user_output resolved = resolve_user_output(given);
    output.shown.fill('\0');
    output.path.fill('\0');
    // Standard output has no path: it is no file the image could be.
    const std::string path = resolved.kind == user_output_kind::file              ? resolved.path
                             : resolved.kind == user_output_kind::standard_output ? std::string()
                                                                                  : given;
    return copy_name(output.shown, given.c_str()) && copy_name(output.path, path.c_str());
}

// Whether the outputs the user named can be written: each a regular file or nothing at the end
// of its links (or standard output), all in one folder, no two the same file (a link to another
// part would leave one part's bytes under both names). When not, refused says which and why.
bool named_outputs_fit(std::span<const file_name> names, refusal_details& refused) {
    struct stat first_folder {};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const user_output resolved = resolve_user_output(names[i].shown.data());
        refused.output = &names[i];
        refused.output_kind = resolved.kind;
        refused.output_error = resolved.error;
        if (resolved.kind == user_output_kind::standard_output) continue;
        if (resolved.kind != user_output_kind::file) return false;
        const std::string path = names[i].path.data();
        const std::string folder = path.substr(0, entry_start(path.c_str()));
        struct stat info {};
        if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0) continue;  // said when it is created
        if (i == 0) {
            first_folder = info;
        } else if (info.st_dev != first_folder.st_dev || info.st_ino != first_folder.st_ino) {
            return false;  // file: the folders differ
        }
        for (std::size_t j = 0; j < i; ++j) {
            const char* earlier = names[j].path.data();
            if (std::strcmp(path.c_str() + folder.size(), earlier + entry_start(earlier)) == 0 ||
                same_file(path.c_str(), earlier)) {
                refused.why = refusal::outputs_one_file;
                refused.other = &names[j];
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool run_conversion(conversion_kind kind, const file_name& image, conversion_presenter& presenter,
                    const conversion_outputs& wanted) {
    const std::span<const output_file> files = outputs_of(kind);
    std::array<file_name, pasofami_outputs.size()> names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const bool fits = wanted.named != nullptr ? named_output(kind, *wanted.named, files[i].extension, names[i])
                                                  : derive_output_name(image, files[i].extension, names[i], wanted.limits);
        if (!fits) {
            refusal_details too_long{refusal::output_name_too_long};
            too_long.size = wanted.limits.entry;
            presenter.refused(too_long);
            return false;
        }
    }
    if (wanted.named != nullptr) {
        refusal_details refused{refusal::output_refused};
        if (!named_outputs_fit(std::span<const file_name>(names.data(), files.size()), refused)) {
            presenter.refused(refused);
            return false;
        }
    }
    presenter.outputs_named(std::span<const file_name>(names.data(), files.size()));

    // Opened once: every check and copy below reads this file.
    const opened_image source = open_image(image.path.data());
    if (source.outcome != image_outcome::ok) {
        presenter.source_failed(source);
        return false;
    }
    presenter.source_read(source);

    // An image without video banks gets no .CHR file: one left from before stays as it is.
    std::vector<file_name> written;
    std::vector<const output_file*> written_files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!is_written(kind, source, files[i])) continue;
        written.push_back(names[i]);
        written_files.push_back(&files[i]);
    }
    if (!passes_checks({kind, image, source, written}, presenter)) return false;

    const output_format format = kind == conversion_kind::fam ? output_format::fam : output_format::pasofami;
    // fam -o -: the one output straight to standard output.
    if (wanted.named != nullptr && *wanted.named == "-") {
        const write_result r = write_fam_to(source, classify_source(source.facts), STDOUT_FILENO);
        if (r.outcome != write_outcome::ok) {
            presenter.write_failed(written, r);
            return false;
        }
        presenter.converted(written, source, conversion_losses(source.facts, format));
        return true;
    }

    // Every file is complete before any takes its name; a failure leaves none.
    output_set outputs;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const write_result r = write_output(kind, source, *written_files[i], written[i], outputs);
        if (r.outcome != write_outcome::ok) {
            presenter.write_failed(std::span<const file_name>(&written[i], 1), r);
            return false;
        }
    }
    const write_result committed = outputs.commit();
    if (committed.outcome != write_outcome::ok) {
        presenter.write_failed(written, committed);
        return false;
    }
    presenter.converted(written, source, conversion_losses(source.facts, format));
    return true;
}

}  // namespace tolvane
