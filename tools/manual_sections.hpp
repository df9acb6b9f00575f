#pragma once

// The manual's parts that come from the program's table of its command line: the SYNOPSIS, the
// OPTIONS of the program and of each subcommand, and each subcommand's heading in SUBCOMMANDS;
// and the list of the fields from the field table (ines/cartridge_fields); put into the
// hand-written page where its placeholders stand.

#include <optional>
#include <string>

namespace tolvane {

struct option_entry;

// The placeholders, each alone on its line of the page:
//   @TOLVANE_SYNOPSIS@         the usage lines of the program and of every subcommand
//   @TOLVANE_OPTIONS@          the OPTIONS section: each command's options, one .TP each
//   @TOLVANE_HEADING_NAME@     the .SS heading of subcommand NAME (upper case, '_' for '-')
//   @TOLVANE_FIELDS@           the list of a cartridge's fields, one .TP each, from cartridge_fields
// and @PROJECT_VERSION@ anywhere. The page with them replaced, or nullopt and the placeholder
// in unknown when one is none of these.
std::optional<std::string> filled_manual(const std::string& page, std::string& unknown);

// An option as the manual's OPTIONS name it: "\fB\-r\fR, \fB\-\-recursive\fR".
std::string manual_term(const option_entry& option);

}  // namespace tolvane
