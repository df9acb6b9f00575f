// Whether a record's header lays out an image as its match proved it: the rule fix, to-nes and
// the editor's Ctrl-R share, over records and matches built here.

#include <gtest/gtest.h>

#include "app/commands/image_check.hpp"

namespace tolvane {
namespace {

constexpr std::uint64_t prg = 32768;
constexpr std::uint64_t chr = 8192;
constexpr std::uint64_t misc = 8192;
constexpr std::uint64_t trainer = 512;

// An MMC3 record of 2 PRG banks and 1 CHR bank, with the parts asked and its <rom> their sum.
header_record record_of(bool with_trainer, bool with_misc) {
    header_record r;
    r.prg = {true, prg, 0, {}};
    r.chr = {true, chr, 0, {}};
    r.cart.mapper = 4;
    r.cart.prg_rom = prg;
    r.cart.chr_rom = chr;
    r.rom.present = true;
    r.rom.size = prg + chr;
    if (with_trainer) {
        r.trainer = {true, trainer, 0, {}};
        r.cart.trainer = true;
        r.rom.size += trainer;
    }
    if (with_misc) {
        r.misc = {true, misc, 0, {}};
        r.cart.misc_roms = 1;
        r.rom.size += misc;
    }
    return r;
}

database_match match_of(match_key key, std::uint64_t proven) {
    database_match m;
    m.outcome = match_outcome::found;
    m.key = key;
    m.proven_length = proven;
    return m;
}

TEST(RecordLayout, TheRecordsHeaderMustLayOutWhatTheMatchProved) {
    // The header replaced, for the PRG and CHR key: 2 PRG banks and 1 CHR bank, or a trainer first.
    image_header plain = encode_ines(record_of(false, false).cart).header.value();
    image_header trained = encode_ines(record_of(true, false).cart).header.value();
    const header_facts plain_facts = decode_header(plain, 16 + prg + chr + misc);
    const header_facts trained_facts = decode_header(trained, 16 + trainer + prg + chr);
    const struct {
        const char* what;
        header_record record;
        std::uint64_t new_size;
        database_match match;
        const header_facts* old_facts;
        bool fits;
    } cases[] = {
        {"the whole ROM, as the record says", record_of(false, false), 16 + prg + chr,
         match_of(match_key::rom, prg + chr), &plain_facts, true},
        {"the whole ROM of a headerless file", record_of(false, false), 16 + prg + chr,
         match_of(match_key::rom, prg + chr), nullptr, true},
        {"the whole ROM, with a trainer and a misc ROM", record_of(true, true), 16 + trainer + prg + chr + misc,
         match_of(match_key::rom, trainer + prg + chr + misc), nullptr, true},
        {"a whole ROM longer than the record", record_of(false, false), 16 + prg + chr + 100,
         match_of(match_key::rom, prg + chr + 100), nullptr, false},
        {"a whole ROM shorter than the record: truncated", record_of(false, false), 16 + prg,
         match_of(match_key::rom, prg), nullptr, false},
        {"cut to the length claimed, trailing bytes kept", record_of(false, false), 16 + prg + chr + 100,
         match_of(match_key::rom_cut_to_claimed, prg + chr), &plain_facts, true},
        {"cut to a length the record's misc ROM passes", record_of(false, true), 16 + prg + chr + misc,
         match_of(match_key::rom_cut_to_claimed, prg + chr), &plain_facts, false},
        {"PRG and CHR where the old header has them", record_of(false, false), 16 + prg + chr,
         match_of(match_key::prg_and_chr, prg + chr), &plain_facts, true},
        {"PRG and CHR moved by a trainer the record lacks", record_of(false, false), 16 + trainer + prg + chr,
         match_of(match_key::prg_and_chr, trainer + prg + chr), &trained_facts, false},
        {"PRG and CHR, and a misc ROM they do not prove", record_of(false, true), 16 + prg + chr + misc,
         match_of(match_key::prg_and_chr, prg + chr), &plain_facts, false},
        {"PRG and CHR of a file without the record's misc ROM", record_of(false, true), 16 + prg + chr,
         match_of(match_key::prg_and_chr, prg + chr), &plain_facts, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool nes2 : {true, false}) {
            SCOPED_TRACE(nes2 ? "NES 2.0" : "iNES");
            cartridge cart = c.record.cart;
            if (!nes2) cart.misc_roms = 0;  // iNES says no misc ROM; the record's still counts
            const encoded_header h = nes2 ? encode_nes2(cart) : encode_ines(cart);
            ASSERT_TRUE(h.header);
            EXPECT_EQ(record_layout_fits(c.record, *h.header, c.new_size, c.match, c.old_facts), c.fits);
        }
    }
}

// The split a header writes needs the record's PRG SHA-1 where no SHA-1 of the match proved
// it: a whole-ROM match under a header of another split, or of none.
TEST(RecordLayout, ASplitTheMatchDidNotProveNeedsTheRecordsPrgSha1) {
    const header_record r = record_of(false, false);
    const header_facts now = decode_header(encode_nes2(r.cart).header.value(), 16 + prg + chr);
    cartridge no_chr_cart = r.cart;  // the same PRG, and the CHR's bytes as more after it
    no_chr_cart.chr_rom = 0;
    const header_facts same = now;
    const header_facts other_split = decode_header(encode_ines(no_chr_cart).header.value(), 16 + prg + chr);
    const struct {
        const char* what;
        match_key key;
        const header_facts* old_facts;
        bool needs_proof;
    } cases[] = {
        {"the whole ROM, the header's split", match_key::rom, &same, false},
        {"the whole ROM, another split", match_key::rom, &other_split, true},
        {"cut to the length claimed, another split", match_key::rom_cut_to_claimed, &other_split, true},
        {"the whole ROM of a headerless file", match_key::rom, nullptr, true},
        {"PRG and CHR, proven where they were taken", match_key::prg_and_chr, &same, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(split_needs_proof(match_of(c.key, prg + chr), now, c.old_facts), c.needs_proof);
    }
}

}  // namespace
}  // namespace tolvane
