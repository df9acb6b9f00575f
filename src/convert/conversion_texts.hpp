/*
 * Gathers the message strings that the .FAM and Pasofami writers print in common, so that both
 * word the same outcome alike.
 */
#pragma once

// Messages both writers print.

namespace tolvane {

inline constexpr const char* cannot_open_source_text = "\nCan't open source file";
inline constexpr const char* cannot_open_destination_text = "\nCan't open destination file";
inline constexpr const char* cannot_convert_text = "\nCannot convert image.\n";
inline constexpr const char* converted_text = "\nFile has been converted!\n";

}  // namespace tolvane
