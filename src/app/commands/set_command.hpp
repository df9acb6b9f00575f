#pragma once

// tolvane set: the editing keys' rules applied to many images, bytes 0 to 15 of each in place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/batch/run_journal.hpp"
#include "ines/forms.hpp"
#include "ines/header.hpp"

namespace tolvane {

// --form: the header rewritten as NES 2.0 from what it says, or as iNES where it can be.
enum class set_form { nes2, ines };

struct set_options {
    std::optional<unsigned> mapper;
    std::optional<unsigned> submapper;
    std::optional<bool> vertical_mirroring;
    std::optional<bool> four_screen;
    std::optional<bool> battery;
    bool clear_tag = false;
    bool dry_run = false;
    std::vector<std::string> files;

    // NES 2.0 only: RAM sizes in bytes, the timing, the console type (numbered as the extended
    // console type table numbers it), the Vs. System's PPU and hardware, the expansion device.
    std::optional<std::uint32_t> prg_ram;
    std::optional<std::uint32_t> prg_nvram;
    std::optional<std::uint32_t> chr_ram;
    std::optional<std::uint32_t> chr_nvram;
    std::optional<timing_mode> timing;
    std::optional<unsigned> console;
    std::optional<unsigned> vs_ppu;
    std::optional<unsigned> vs_hardware;
    std::optional<unsigned> expansion;
    std::optional<set_form> form;
    journal_choice journal;

    bool edits_anything() const {
        return mapper || submapper || vertical_mirroring || four_screen || battery || clear_tag || prg_ram ||
               prg_nvram || chr_ram || chr_nvram || timing || console || vs_ppu || vs_hardware || expansion || form;
    }
};

// The exit status: 0 when every file was edited (or needed no change), 1 otherwise.
int run_set(const set_options& options);

// The edits of options applied to one header in memory, in set's order and by set's rules, as
// for a file of size bytes: empty when applied, else set's text for the refusal (h unchanged).
// cleaned_leftovers, when given, says whether the mapper's edit cleaned bytes 7 to 15 of a dirty
// header. The editor's field screen edits through it.
std::string apply_set_edits(const set_options& options, image_header& h, std::uint64_t size,
                            bool* cleaned_leftovers = nullptr);

}  // namespace tolvane
