#include "app/commands/to_nes_command.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

#include "app/batch/batch.hpp"
#include "app/commands/convert_command.hpp"
#include "app/texts/database_text.hpp"
#include "app/batch/database_session.hpp"
#include "app/texts/dialogue.hpp"
#include "app/commands/image_check.hpp"
#include "app/texts/messages.hpp"
#include "app/batch/refusals.hpp"
#include "app/texts/text_layout.hpp"
#include "files/checksums.hpp"
#include "files/conversion_outputs.hpp"
#include "files/header_database.hpp"
#include "files/user_output.hpp"
#include "files/whole_file.hpp"
#include "ines/fam.hpp"
#include "ines/header_encoding.hpp"
#include "ines/pasofami.hpp"

namespace tolvane {

namespace {

enum class source_kind { none, pasofami, fam };

using byte_span = std::span<const std::uint8_t>;

// The kind of source the name's extension gives, in any letter case.
source_kind kind_of(const file_name& source) {
    const char* entry = source.shown.data() + entry_start(source.shown.data());
    const char* dot = std::strrchr(entry, '.');
    if (dot == nullptr) return source_kind::none;
    if (std::strcmp(dot, ".PRM") == 0) return source_kind::pasofami;
    if (std::strcmp(dot, ".FAM") == 0) return source_kind::fam;
    return source_kind::none;
}

// An image made again: the files it comes from, held in memory until it is written, and its
// banks as parts of them.
struct rebuilt_image {
    whole_file prm;
    whole_file prg;
    whole_file chr;
    whole_file fam;
    cartridge recorded;  // what the source records
    unsigned prg_banks = 0;
    unsigned chr_banks = 0;
    bool padded_single_prg = false;
    std::vector<byte_span> banks;  // PRG, then CHR
};

// Why a file could not be read whole, naming it; empty when it was.
std::string read_problem(const whole_file& file, const char* path) {
    switch (file.outcome) {
    case whole_file_outcome::ok: break;
    case whole_file_outcome::cannot_open:
    case whole_file_outcome::cannot_read:
        return with_reason(formatted(text::to_nes_cannot_open, path).c_str(), error_text(file.error));
    case whole_file_outcome::not_regular: return formatted(text::to_nes_not_regular, path);
    case whole_file_outcome::too_large: break;  // each reader says what is too large
    }
    return "";
}

// The .PRG or .CHR of a set: whole banks of bank_size, at most 255 of them; an empty .PRG is no
// image. A missing .CHR is an image without CHR ROM.
std::string read_banks(const file_name& name, std::uint32_t bank_size, bool optional, whole_file& file,
                       unsigned& banks) {
    const char* path = name.path.data();
    file = read_whole_file(path, std::uint64_t{largest_bank_count} * bank_size);
    if (optional && file.outcome == whole_file_outcome::cannot_open && file.error == ENOENT) return "";
    const std::string kilobytes = std::to_string(bank_size / 1024);
    if (file.outcome == whole_file_outcome::too_large) {
        return formatted(text::to_nes_too_many_banks, path, kilobytes.c_str());
    }
    if (std::string problem = read_problem(file, path); !problem.empty()) return problem;
    if (file.bytes.size() % bank_size != 0) {
        return formatted(text::to_nes_bank_size, path, std::to_string(file.bytes.size()).c_str(), kilobytes.c_str());
    }
    if (!optional && file.bytes.empty()) return formatted(text::to_nes_no_prg, path);
    banks = static_cast<unsigned>(file.bytes.size() / bank_size);
    return "";
}

// The sibling of the set's .PRM with another extension; false when its name would be too long.
std::string sibling(const file_name& source, const char* extension, file_name& name) {
    if (derive_output_name(source, extension, name, system_name_limits)) return "";
    return formatted(text::reason_output_name_too_long, std::to_string(system_name_limits.entry).c_str());
}

std::string read_pasofami_set(const file_name& source, rebuilt_image& image) {
    const char* path = source.path.data();
    image.prm = read_whole_file(path, prm_size);
    if (std::string problem = read_problem(image.prm, path); !problem.empty()) return problem;
    if (image.prm.size != prm_size || image.prm.bytes.size() != prm_size) {
        return formatted(text::to_nes_prm_size, path, std::to_string(image.prm.size).c_str());
    }
    prm_descriptor descriptor{};
    std::copy(image.prm.bytes.begin(), image.prm.bytes.end(), descriptor.begin());
    file_name prg_name;
    file_name chr_name;
    for (const std::string& problem : {sibling(source, ".PRG", prg_name), sibling(source, ".CHR", chr_name)}) {
        if (!problem.empty()) return problem;
    }
    if (std::string problem = read_banks(prg_name, prg_bank_size, false, image.prg, image.prg_banks);
        !problem.empty()) {
        return problem;
    }
    if (std::string problem = read_banks(chr_name, chr_bank_size, true, image.chr, image.chr_banks);
        !problem.empty()) {
        return problem;
    }
    image.banks = {byte_span(image.prg.bytes), byte_span(image.chr.bytes)};
    image.recorded = pasofami_cartridge(descriptor, image.prg_banks, image.chr_banks);
    return "";
}

std::string read_fam_file(const file_name& source, rebuilt_image& image) {
    const char* path = source.path.data();
    image.fam = read_whole_file(path, largest_fam_size());
    if (image.fam.outcome == whole_file_outcome::too_large) return text::to_nes_no_fam_layout;
    if (std::string problem = read_problem(image.fam, path); !problem.empty()) return problem;
    const fam_contents contents = read_fam(image.fam.bytes);
    if (contents.layout == fam_layout::none) return text::to_nes_no_fam_layout;
    image.recorded = fam_cartridge(contents);
    image.prg_banks = static_cast<unsigned>(contents.prg_banks.size());
    image.chr_banks = contents.chr_banks;
    image.padded_single_prg = contents.padded_single_prg;
    image.banks = contents.prg_banks;
    image.banks.push_back(contents.chr);
    return "";
}

// "mapper 0, battery off": what the header took without a word from the source or the user.
std::string guessed_text(const cartridge& chosen, bool padded_single_prg) {
    std::string all;
    const auto add = [&all](const std::string& part) {
        if (!all.empty()) all += ", ";
        all += part;
    };
    if (padded_single_prg) add(text::guessed_single_prg);
    for (const cartridge_field field : guessed(chosen)) {
        if (field == cartridge_field::mapper) add(formatted(text::guessed_mapper, chosen.mapper));
        if (field == cartridge_field::mirroring) add(text::guessed_mirroring);
        if (field == cartridge_field::battery) add(text::guessed_battery);
    }
    return all;
}

// The header the database gives the image, when its ROM is there once and the record lays the
// ROM out as it is written (no trainer, the same PRG and CHR sizes); else none, and a note on why.
struct header_from_record {
    std::optional<image_header> header;
    std::string note;
};

header_from_record database_header(const header_database& db, const rebuilt_image& image, const cartridge& given) {
    const std::span<const byte_span> all(image.banks);
    const std::span<const byte_span> prg = all.first(all.size() - 1);
    const byte_span chr = all.back();
    std::uint64_t prg_size = 0;
    for (const byte_span part : prg) prg_size += part.size();
    image_keys keys;
    keys.after_header_size = prg_size + chr.size();
    sha1_digest chr_sha1{};
    if (sha1_of_parts(all, keys.after_header) != checksum_outcome::ok ||
        sha1_of_parts(prg, keys.prg.emplace()) != checksum_outcome::ok ||
        sha1_of_parts(std::span<const byte_span>(&chr, 1), chr_sha1) != checksum_outcome::ok) {
        return {std::nullopt, text::to_nes_no_checksums};
    }
    if (!chr.empty()) keys.chr = chr_sha1;
    keys.chr_end = header_size + keys.after_header_size;
    const database_match match = match_image(db, keys);
    switch (match.outcome) {
    case match_outcome::not_found: return {std::nullopt, text::to_nes_not_in_database};
    case match_outcome::ambiguous:
        return {std::nullopt, formatted(text::to_nes_database_ambiguous, static_cast<long>(match.records.size()))};
    case match_outcome::found: break;
    }
    const header_record& record = db.record(match.records.front());
    // What the user gave wins over the record.
    const encoded_header encoded = encode_nes2(chosen_cartridge(record.cart, given));
    const std::uint64_t size = header_size + keys.after_header_size;
    if (!encoded.header) return {std::nullopt, formatted(text::to_nes_database_misfit, record.name.c_str())};
    // The banks go out as the source holds them: no trainer before them, and a misc ROM only
    // where the match proved one.
    const header_facts f = decode_header(*encoded.header, size);
    if (f.cart.trainer || f.prg.bytes != prg_size || f.chr.bytes != chr.size() ||
        !record_layout_fits(record, *encoded.header, size, match, nullptr)) {
        return {std::nullopt, formatted(text::to_nes_database_misfit, record.name.c_str())};
    }
    return {encoded.header, formatted(text::to_nes_from_database, record.name.c_str())};
}

// Whether path is one of the files the image was read from.
bool is_one_of(const char* path, const rebuilt_image& image) {
    struct stat info;
    if (stat(path, &info) != 0) return false;
    const file_identity at = identity_of(info);
    for (const whole_file* read : {&image.prm, &image.prg, &image.chr, &image.fam}) {
        if (read->outcome == whole_file_outcome::ok && read->identity == at) return true;
    }
    return false;
}

void to_nes_one(const to_nes_options& o, const header_database* db, const std::string& name, batch_run& run) {
    const auto refused = [&](const std::string& reason) {
        run.problem(name, formatted(text::convert_refused, reason.c_str()));
    };
    file_name source;
    if (const std::size_t limit = image_named(name, source); limit != 0) {
        return run.problem(name, name_too_long_text(limit));
    }
    const source_kind kind = kind_of(source);
    if (kind == source_kind::none) return refused(text::to_nes_not_a_source);
    // -o names the output, which replaces what it names as every output the user names does;
    // else it goes beside the source, never over a file there unless --force says so.
    file_name output;
    const user_output named = o.output ? resolve_user_output(*o.output) : user_output{};
    const bool to_standard_output = named.kind == user_output_kind::standard_output;
    if (o.output) {
        if (const std::string problem = user_output_problem(named, *o.output); !problem.empty()) {
            return run.problem(name, problem);
        }
        if (!copy_name(output.shown, o.output->c_str()) || !copy_name(output.path, named.path.c_str())) {
            return run.problem(name, name_too_long_text(system_name_limits.path));
        }
    } else {
        if (!derive_output_name(source, ".NES", output, system_name_limits)) {
            return refused(formatted(text::reason_output_name_too_long, std::to_string(system_name_limits.entry).c_str()));
        }
        if (!o.force && name_is_taken(output.path.data())) {
            return refused(formatted(text::to_nes_output_exists, output.path.data()));
        }
        output.shown = output.path;
    }

    rebuilt_image image;
    const std::string problem = kind == source_kind::pasofami ? read_pasofami_set(source, image)
                                                              : read_fam_file(source, image);
    if (!problem.empty()) return refused(problem);
    const cartridge given = given_cartridge(o.mapper, o.mirroring, o.battery);
    const cartridge chosen = chosen_cartridge(image.recorded, given);
    const header_from_record from_record = db != nullptr ? database_header(*db, image, given) : header_from_record{};
    const encoded_header rebuilt = encode_ines(chosen);
    if (!from_record.header && !rebuilt.header) {
        const std::vector<encoding_refusal> refusal = {*rebuilt.refused};
        return refused(formatted(text::to_nes_no_ines, fields_text(refusal).c_str()));
    }
    const image_header header = from_record.header ? *from_record.header : *rebuilt.header;
    std::vector<byte_span> parts = {byte_span(header.bytes)};
    parts.insert(parts.end(), image.banks.begin(), image.banks.end());

    // Never over a file it is made from, the database it read included.
    const std::optional<std::string> database = db != nullptr ? database_path(o.database) : std::nullopt;
    if (!to_standard_output && (is_one_of(output.path.data(), image) ||
                                (database && same_file(output.path.data(), database->c_str())))) {
        return refused(formatted(text::to_nes_output_is_source, output.shown.data()));
    }

    // Whole or not at all, as every output.
    output_set outputs;
    write_result written;
    if (to_standard_output) {
        for (const byte_span part : parts) {
            if (!write_all(STDOUT_FILENO, part)) {
                written = {write_outcome::destination_failed, errno};
                break;
            }
        }
    } else {
        written = write_bytes_file(parts, output, outputs);
        if (written.outcome == write_outcome::ok) written = outputs.commit();
    }
    if (written.outcome != write_outcome::ok) return run.problem(name, write_failure_message(written, output.shown.data()));
    if (!to_standard_output) run.line(name + " -> " + output.shown.data());
    if (!from_record.note.empty()) run.note(name, from_record.note);
    if (from_record.header) return;
    const std::string guessed = guessed_text(chosen, image.padded_single_prg);
    if (!guessed.empty()) run.note(name, formatted(text::to_nes_guessed, guessed.c_str()));
}

}  // namespace

int run_to_nes(const to_nes_options& options) {
    // A database is used when one is given or found; one that is named but cannot be read stops
    // the run before any file, as for check.
    const header_database* db = nullptr;
    if (database_of_session(options.database).configured) {
        db = database_for_command(options.database);
        if (db == nullptr) return status_usage_error;
    }
    batch_run run(options.files.size());
    static constexpr const char* words[] = {"written", "refused"};
    run.summarize(run_summary(text::summary_to_nes, words, 0, 1));
    for (const std::string& name : options.files) {
        run.next_file();
        to_nes_one(options, db, name, run);
    }
    return run.finish();
}

}  // namespace tolvane
