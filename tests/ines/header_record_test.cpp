// A header held against a record: each field compared at the precision of the header's form.

#include "ines/header_record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "support/fixtures.hpp"

namespace tolvane {
namespace {

constexpr std::uint64_t k = 1024;
constexpr std::uint64_t file_size = 4 * 1024 * 1024;  // holds every header below as NES 2.0

// The record every header is compared with: an MMC3 game with battery-backed PRG-RAM.
cartridge record_cart() {
    cartridge c;
    c.mapper = 4;
    c.prg_rom = 128 * k;
    c.chr_rom = 128 * k;
    c.vertical_mirroring = true;
    c.battery = true;
    c.prg_nvram = 8 * k;
    return c;
}

struct field_change {
    cartridge_field field;
    std::function<void(cartridge&)> change;
    bool ines_holds;  // whether an iNES header can say it
};

std::vector<field_change> every_field() {
    return {
        {cartridge_field::mapper, [](cartridge& c) { c.mapper = 1; }, true},
        {cartridge_field::submapper, [](cartridge& c) { c.submapper = 3; }, false},
        {cartridge_field::prg_rom, [](cartridge& c) { c.prg_rom = 256 * k; }, true},
        {cartridge_field::chr_rom, [](cartridge& c) { c.chr_rom = 0; }, true},
        {cartridge_field::mirroring, [](cartridge& c) { c.vertical_mirroring = false; }, true},
        {cartridge_field::battery, [](cartridge& c) { c.battery = false; }, true},
        {cartridge_field::trainer, [](cartridge& c) { c.trainer = true; }, true},
        {cartridge_field::console, [](cartridge& c) { c.console = console_type::playchoice; }, true},
        {cartridge_field::timing, [](cartridge& c) { c.timing = timing_mode::pal; }, false},
        {cartridge_field::prg_ram, [](cartridge& c) { c.prg_ram = 16 * k; }, false},
        {cartridge_field::prg_nvram, [](cartridge& c) { c.prg_nvram = 32 * k; }, false},
        {cartridge_field::chr_ram, [](cartridge& c) { c.chr_ram = 8 * k; }, false},
        {cartridge_field::chr_nvram, [](cartridge& c) { c.chr_nvram = 8 * k; }, false},
        {cartridge_field::misc_roms, [](cartridge& c) { c.misc_roms = 2; }, false},
        {cartridge_field::expansion_device, [](cartridge& c) { c.expansion_device = 8; }, false},
    };
}

header_comparison compare(const image_header& h, const cartridge& record) {
    return compare_with_record(h, decode_header(h, file_size), record);
}

TEST(HeaderRecord, Nes2IsComparedInEveryField) {
    const cartridge record = record_cart();
    const image_header same = *encode_nes2(record).header;
    EXPECT_TRUE(compare(same, record).differences.empty());
    EXPECT_TRUE(compare(same, record).additions.empty()) << "NES 2.0 says everything already";
    for (const field_change& f : every_field()) {
        cartridge header_cart = record;
        f.change(header_cart);
        SCOPED_TRACE(static_cast<int>(f.field));
        const header_comparison c = compare(*encode_nes2(header_cart).header, record);
        ASSERT_EQ(c.differences.size(), 1u);
        EXPECT_EQ(c.differences[0], (field_difference{f.field, field_value(header_cart, f.field),
                                                      field_value(record, f.field)}));
    }
}

TEST(HeaderRecord, Vs_PpuAndHardwareAreComparedOnAVsSystem) {
    cartridge record = record_cart();
    record.console = console_type::vs_system;
    record.vs_ppu = 2;
    record.vs_hardware = 1;
    cartridge header_cart = record;
    header_cart.vs_ppu = 0;
    header_cart.vs_hardware = 5;
    const header_comparison c = compare(*encode_nes2(header_cart).header, record);
    ASSERT_EQ(c.differences.size(), 2u);
    EXPECT_EQ(c.differences[0], (field_difference{cartridge_field::vs_ppu, 0, 2}));
    EXPECT_EQ(c.differences[1], (field_difference{cartridge_field::vs_hardware, 5, 1}));
}

TEST(HeaderRecord, InesIsComparedInTheFieldsItHolds) {
    cartridge record = record_cart();
    record.prg_nvram = 0;  // the battery bit is the record's own, not the kind of its RAM
    const image_header same = *encode_ines(record).header;
    EXPECT_TRUE(compare(same, record).differences.empty());
    EXPECT_EQ(compare(same, record).additions, (std::vector<encoding_refusal>{{cartridge_field::submapper, 0}}))
        << "an iNES header never states a submapper";
    for (const field_change& f : every_field()) {
        SCOPED_TRACE(static_cast<int>(f.field));
        cartridge known = record;
        f.change(known);  // the record says more, or otherwise, than the iNES header
        const header_comparison c = compare(same, known);
        if (f.ines_holds) {
            ASSERT_EQ(c.differences.size(), 1u);
            EXPECT_EQ(c.differences[0].field, f.field);
            EXPECT_EQ(c.differences[0].database, field_value(known, f.field));
        } else {
            EXPECT_TRUE(c.differences.empty()) << "an iNES header is not different for what it cannot say";
            const auto added = std::find_if(c.additions.begin(), c.additions.end(),
                                            [&f](const encoding_refusal& a) { return a.field == f.field; });
            ASSERT_NE(added, c.additions.end()) << "what an iNES header cannot say, the database adds";
            EXPECT_EQ(added->value, field_value(known, f.field));
        }
    }
}

TEST(HeaderRecord, EachFormIsReadByItsOwnRules) {
    const cartridge record = record_cart();  // mapper 4, vertical, battery, 8 PRG and 16 CHR banks
    const struct {
        const char* what;
        const char* header;
        std::vector<field_difference> differences;
    } cases[] = {
        {"iNES 0.7: mapper bits 4-7 from byte 7", "4E 45 53 1A 08 10 43 1C 00 00 00 00 00 00 00 00",
         {{cartridge_field::mapper, 0x14, 4}}},
        // A dirty header's byte 7 is not read: its mapper is byte 6's nibble, its console none.
        {"dirty: byte 7 not read", "4E 45 53 1A 08 10 43 11 00 00 00 00 72 69 70 00", {}},
        {"archaic: byte 7 not read", "4E 45 53 1A 08 10 42 44 69 73 6B 44 75 64 65 21",
         {{cartridge_field::mirroring, 0, 1}}},
        {"iNES: the Vs. System bit", "4E 45 53 1A 08 10 43 01 00 00 00 00 00 00 00 00",
         {{cartridge_field::console, static_cast<std::uint64_t>(console_type::vs_system) << 4, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const header_comparison got = compare(header_from_bytes(testing::hex(c.header)), record);
        EXPECT_EQ(got.differences, c.differences);
    }
}

// The bytes of a header that hold no field of its form, by form; none where bytes 8 to 15 are a
// short NES 2.0 header's fields.
TEST(HeaderRecord, LeftoversAreTheBytesNoFieldOfTheFormHolds) {
    const struct {
        const char* what;
        const char* header;
        std::uint64_t size;
        bool any;
        std::size_t first, last;
    } cases[] = {
        {"clean iNES", "4E 45 53 1A 08 10 43 00 00 00 00 00 00 00 00 00", file_size, false, 0, 0},
        {"an iNES tag", "4E 45 53 1A 08 10 43 00 44 55 4D 50 00 00 00 00", file_size, true, 8, 15},
        {"iNES 0.7", "4E 45 53 1A 08 10 43 0C 00 00 00 00 00 00 00 00", file_size, true, 7, 15},
        {"dirty", "4E 45 53 1A 08 10 43 41 00 00 00 00 72 69 70 00", file_size, true, 7, 15},
        {"archaic", "4E 45 53 1A 08 10 42 44 69 73 6B 44 75 64 65 21", file_size, true, 7, 15},
        {"clean NES 2.0", "4E 45 53 1A 08 10 43 08 00 00 70 00 00 00 00 00", file_size, false, 0, 0},
        {"NES 2.0, byte 12's reserved bits", "4E 45 53 1A 08 10 43 08 00 00 70 00 04 00 00 00", file_size, true, 12,
         12},
        {"NES 2.0, byte 15 bit 7", "4E 45 53 1A 08 10 43 08 00 00 70 00 00 00 00 81", file_size, true, 15, 15},
        {"NES 2.0, byte 14's reserved bits", "4E 45 53 1A 08 10 43 08 00 00 70 00 00 00 05 00", file_size, true, 14,
         14},
        {"NES 2.0, byte 13 of the NES", "4E 45 53 1A 08 10 43 08 00 00 70 00 00 21 00 00", file_size, true, 13, 13},
        {"NES 2.0, byte 13 of a Vs. System", "4E 45 53 1A 08 10 43 09 00 00 70 00 00 21 00 00", file_size, false, 0, 0},
        {"NES 2.0, byte 13 of an extended console", "4E 45 53 1A 08 10 43 0B 00 00 70 00 00 07 00 00", file_size, false, 0,
         0},
        {"NES 2.0, byte 13's high nibble beside an extended console", "4E 45 53 1A 08 10 43 0B 00 00 70 00 00 17 00 00",
         file_size, true, 13, 13},
        {"a short NES 2.0 header", "4E 45 53 1A 08 10 43 08 10 01 70 00 00 00 00 00", 1024, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const image_header h = header_from_bytes(testing::hex(c.header));
        const std::optional<header_leftovers> l = leftovers_of(h, decode_header(h, c.size));
        ASSERT_EQ(l.has_value(), c.any);
        if (!l) continue;
        EXPECT_EQ(l->first, c.first);
        EXPECT_EQ(l->last, c.last);
        EXPECT_EQ(l->bytes, std::vector<std::uint8_t>(h.bytes.begin() + static_cast<std::ptrdiff_t>(c.first),
                                                      h.bytes.begin() + static_cast<std::ptrdiff_t>(c.last) + 1));
        // What the record's header has not: leftovers make a header differ, whatever its fields.
        EXPECT_TRUE(compare(h, record_cart()).differs());
    }
}

TEST(HeaderRecord, DifferencesBetweenTwoDescriptionsAreEveryField) {
    cartridge a = record_cart();
    cartridge b = a;
    b.mapper = 5;
    b.timing = timing_mode::dendy;
    const std::vector<field_difference> d = cartridge_differences(a, b);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0], (field_difference{cartridge_field::mapper, 4, 5}));
    EXPECT_EQ(d[1], (field_difference{cartridge_field::timing, 0, 3}));
}

TEST(HeaderRecord, DifferencesAtAPrecisionAreOnlyItsFields) {
    cartridge a = record_cart();
    cartridge b = a;
    b.mapper = 5;
    b.submapper = 2;
    b.prg_nvram = 32 * k;
    b.timing = timing_mode::dendy;
    const struct {
        const char* what;
        field_set precision;
        std::vector<cartridge_field> listed;
    } cases[] = {
        {"what an iNES header states", ines_stated, {cartridge_field::mapper}},
        {"two fields, in cartridge order", {cartridge_field::timing, cartridge_field::submapper},
         {cartridge_field::submapper, cartridge_field::timing}},
        {"fields that agree", {cartridge_field::battery, cartridge_field::chr_rom}, {}},
        {"nothing", field_set{}, {}},
        {"every field", field_set::all(),
         {cartridge_field::mapper, cartridge_field::submapper, cartridge_field::timing, cartridge_field::prg_nvram}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<cartridge_field> listed;
        for (const field_difference& d : cartridge_differences(a, b, c.precision)) listed.push_back(d.field);
        EXPECT_EQ(listed, c.listed);
    }
}

}  // namespace
}  // namespace tolvane
