/*
 * Reads a cartridge field's number through its table row.
 */
#include "ines/cartridge_fields.hpp"

namespace tolvane {

// The enumerator's value is the row's index.
std::uint64_t field_value(const cartridge& c, cartridge_field field) { return row_of(field).value(c); }

}  // namespace tolvane
