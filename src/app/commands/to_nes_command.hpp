#pragma once

// tolvane to-nes: an image made again from a Pasofami set or a FAM file, beside it.

#include <optional>
#include <string>
#include <vector>

#include "ines/to_nes.hpp"

namespace tolvane {

struct to_nes_options {
    std::optional<std::string> database;  // --db: the header from its record when the ROM matches
    std::optional<unsigned> mapper;
    std::optional<mirroring_kind> mirroring;
    std::optional<bool> battery;
    bool force = false;  // replace an existing NAME.NES
    std::optional<std::string> output;  // -o: the image's name, or "-" for standard output
    std::vector<std::string> files;
};

// The exit status: 0 when every file gave its image, 1 otherwise.
int run_to_nes(const to_nes_options& options);

}  // namespace tolvane
