// The header database's cache: where it goes, that a load served from it is the load the parse
// gave, that it is found by the bytes read (not by the file's name, size or time), that a cache
// damaged, cut short, of another version or build or made hostile is ignored and written again,
// and that a cache that cannot be written changes nothing.

#include "files/database_cache.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files/checksum_libraries.hpp"
#include "files/checksums.hpp"
#include "files/header_database.hpp"
#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;
using testing::temp_dir;

std::string hex(const sha1_value& v) {
    std::ostringstream text;
    for (const std::uint8_t b : v) text << "0123456789ABCDEF"[b >> 4] << "0123456789ABCDEF"[b & 15];
    return text.str();
}

sha1_value sha1_filled(std::uint8_t b) {
    sha1_value v;
    v.fill(b);
    return v;
}

// Every member of a load the cache keeps, written out, so that two loads compare as text.
std::string described(const database_load& load) {
    std::ostringstream out;
    out << "outcome " << static_cast<int>(load.outcome) << ", skipped " << load.skipped << "\n";
    for (const skipped_record& s : load.first_skipped) {
        out << "skip line " << s.line << " " << s.element << " " << s.attribute << "=" << s.value << " reason "
            << static_cast<int>(s.reason) << "\n";
    }
    const auto part = [&](const char* what, const rom_checksums& c) {
        out << "  " << what << " " << c.present << " " << c.size << " " << c.crc32 << " " << hex(c.sha1) << "\n";
    };
    for (const header_record& r : load.database.records()) {
        out << "record " << r.name << "\n";
        part("rom", r.rom);
        part("prg", r.prg);
        part("chr", r.chr);
        part("trainer", r.trainer);
        part("misc", r.misc);
        const cartridge& c = r.cart;
        out << "  cart " << c.mapper << " " << c.submapper << " " << c.prg_rom << " " << c.chr_rom << " "
            << c.vertical_mirroring << c.four_screen << c.battery << c.trainer << " " << static_cast<int>(c.console)
            << " " << c.extended_console << " " << c.vs_ppu << " " << c.vs_hardware << " "
            << static_cast<int>(c.timing) << " " << c.prg_ram << " " << c.prg_nvram << " " << c.chr_ram << " "
            << c.chr_nvram << " " << c.misc_roms << " " << c.expansion_device << "\n";
    }
    // The indices too: each record found by its keys.
    for (std::size_t i = 0; i < load.database.records().size(); ++i) {
        const header_record& r = load.database.record(i);
        out << "by rom";
        for (const std::size_t found : load.database.with_rom(r.rom.sha1)) out << " " << found;
        out << "; by prg and chr";
        for (const std::size_t found : load.database.with_prg_and_chr(r.prg.sha1, r.chr.present ? r.chr.sha1 : sha1_of_nothing)) {
            out << " " << found;
        }
        out << "\n";
    }
    return out.str();
}

std::string text_sha1(std::uint8_t b) { return hex(sha1_filled(b)); }

// A record using every member a record has, each with a value other than its default, and the
// rest plain, keyed by the bytes given.
std::string every_part_game(const std::string& name, std::uint8_t key) {
    return "  <game>\n    <!-- " + name + " -->\n"
           "    <trainer size=\"512\" crc32=\"00000001\" sha1=\"" + text_sha1(key) + "\"/>\n"
           "    <prgrom size=\"32768\" crc32=\"0A0B0C0D\" sha1=\"" + text_sha1(key + 1) + "\"/>\n"
           "    <chrrom size=\"8192\" crc32=\"0a0b0c0e\" sha1=\"" + text_sha1(key + 2) + "\"/>\n"
           "    <miscrom size=\"8192\" crc32=\"00000002\" sha1=\"" + text_sha1(key + 3) + "\" number=\"2\"/>\n"
           "    <rom size=\"49664\" crc32=\"0A0B0C0F\" sha1=\"" + text_sha1(key + 4) + "\"/>\n"
           "    <prgram size=\"8192\"/>\n    <prgnvram size=\"2048\"/>\n    <chrram size=\"32768\"/>\n"
           "    <chrnvram size=\"128\"/>\n    <expansion type=\"8\"/>\n    <vs hardware=\"5\" ppu=\"3\"/>\n"
           "    <pcb mapper=\"356\" submapper=\"2\" mirroring=\"4\" battery=\"1\"/>\n"
           "    <console type=\"1\" region=\"1\"/>\n  </game>\n";
}

std::string plain_game(const std::string& name, std::uint8_t key, const std::string& pcb, const std::string& console) {
    return "  <game>\n    <!-- " + name + " -->\n"
           "    <prgrom size=\"16384\" crc32=\"0000000A\" sha1=\"" + text_sha1(key) + "\"/>\n"
           "    <rom size=\"16384\" crc32=\"0000000A\" sha1=\"" + text_sha1(key + 1) + "\"/>\n"
           "    <pcb " + pcb + "/>\n    <console " + console + "/>\n  </game>\n";
}

std::string database_text(const std::string& games) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nes20db date=\"2024-01-01\">\n" + games + "</nes20db>\n";
}

// A database with a record of every member, records the other way round (extended console,
// mapper 30's mirroring, PRG only), two with the same ROM, and four skipped, three described.
std::string full_database() {
    std::string games = every_part_game("Licensed\\All (USA).nes", 0x10);
    games += plain_game("Licensed\\Ext (Japan).nes", 0x20, R"(mapper="30" mirroring="1")", R"(type="5" region="3")");
    games += "  <game>\n    <rom size=\"1\" sha1=\"00\"/>\n  </game>\n";
    games += plain_game("Same A.nes", 0x30, R"(mapper="1" mirroring="H")", R"(type="0" region="0")");
    games += "  <game>\n    <pcb mapper=\"1\" mirroring=\"Q\"/>\n  </game>\n";
    games += plain_game("Same B.nes", 0x30, R"(mapper="2" mirroring="V")", R"(type="2" region="2")");
    games += "  <game>\n    <rom size=\"1\" sha1=\"00\"/>\n  </game>\n";
    games += plain_game("Bad (console).nes", 0x40, R"(mapper="1" mirroring="H")", R"(type="14" region="0")");
    return database_text(games);
}

// Two other records, for a cache that would show where it was served from.
std::string other_database() {
    return database_text(plain_game("Other 1.nes", 0x50, R"(mapper="7" mirroring="H")", R"(type="0" region="0")") +
                         plain_game("Other 2.nes", 0x60, R"(mapper="9" mirroring="V")", R"(type="0" region="1")"));
}

void write_text(const std::string& path, const std::string& text) {
    testing::write_file(path, bytes(text.begin(), text.end()));
}

sha1_value sha1_of_file(const std::string& path) {
    const bytes data = testing::read_file(path);
    const std::span<const std::uint8_t> whole(data);
    sha1_value sha1{};
    EXPECT_EQ(sha1_of_parts(std::span(&whole, 1), sha1), checksum_outcome::ok);
    return sha1;
}

std::string real_path(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    std::string name = resolved != nullptr ? resolved : path;
    std::free(resolved);
    return name;
}

ino_t inode_of(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class DatabaseCache : public ::testing::Test {
protected:
    void SetUp() override {
        write_text(db, full_database());
        write_text(other, other_database());
        plain = described(load_database(db));
    }
    std::string cache_file() const { return folder + "/" + database_cache_name(sha1_of_file(db)); }
    // A sound cache for db's bytes that holds the other database's records.
    bytes forged_cache() const {
        const std::vector<std::uint8_t> made = database_cache_bytes(load_database(other), sha1_of_file(db), "/forged");
        return bytes(made.begin(), made.end());
    }

    temp_dir dir;
    const std::string db = dir.file("db.xml");
    const std::string other = dir.file("other.xml");
    const std::string folder = dir.file("cache/tolvane");
    std::string plain;  // db parsed without a cache
};

TEST(DatabaseCacheFolder, FollowsTheXdgRules) {
    struct case_ {
        const char* xdg;
        const char* home;
        std::optional<std::string> folder;
    };
    const std::vector<case_> cases = {
        {"/x/cache", "/home/u", "/x/cache/tolvane"},
        {"/x/cache/", "/home/u", "/x/cache/tolvane"},
        {nullptr, "/home/u", "/home/u/.cache/tolvane"},
        {"", "/home/u/", "/home/u/.cache/tolvane"},
        {"relative/cache", "/home/u", "/home/u/.cache/tolvane"},
        {nullptr, nullptr, std::nullopt},
        {"", "", std::nullopt},
        {"relative", "relative-home", std::nullopt},
    };
    for (const case_& c : cases) {
        EXPECT_EQ(database_cache_folder(c.xdg, c.home), c.folder)
            << (c.xdg != nullptr ? c.xdg : "(unset)") << " " << (c.home != nullptr ? c.home : "(unset)");
    }
}

TEST_F(DatabaseCache, AHitGivesWhatTheParseGave) {
    ASSERT_NE(plain.find("skipped 4"), std::string::npos) << plain;
    ASSERT_NE(plain.find("record Licensed\\All (USA).nes"), std::string::npos) << plain;
    // The miss parses and writes the cache: the folder made 0700, the file 0600.
    EXPECT_EQ(described(load_database(db, folder)), plain);
    struct stat info {};
    ASSERT_EQ(stat(cache_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The hit reads it back, writing nothing.
    const ino_t written = inode_of(cache_file());
    EXPECT_EQ(described(load_database(db, folder)), plain);
    EXPECT_EQ(inode_of(cache_file()), written);
}

TEST_F(DatabaseCache, ACacheIsFoundByTheBytesReadWhateverTheFileIsCalled) {
    ASSERT_EQ(mkdir(dir.file("cache").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    testing::write_file(cache_file(), forged_cache());
    // The other database's records, served for db's bytes: they came from the cache.
    EXPECT_EQ(described(load_database(db, folder)), described(load_database(other)));
    // A copy of db by another name has the same bytes, and the same cache.
    const std::string copy = dir.file("copy.xml");
    write_text(copy, full_database());
    EXPECT_EQ(described(load_database(copy, folder)), described(load_database(other)));
}

TEST_F(DatabaseCache, AChangedDatabaseOfTheSameSizeAndTimeIsReadAgain) {
    EXPECT_EQ(described(load_database(db, folder)), plain);
    struct stat before {};
    ASSERT_EQ(stat(db.c_str(), &before), 0);
    std::string changed = full_database();
    changed.replace(changed.find("All (USA)"), 9, "All (EUR)");
    write_text(db, changed);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, db.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(stat(db.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    const std::string reread = described(load_database(db, folder));
    EXPECT_NE(reread.find("record Licensed\\All (EUR).nes"), std::string::npos) << reread;
    EXPECT_EQ(reread, described(load_database(db)));
}

// Byte offsets in a cache: the head (magic 16, version 4, layout 8, build ID 1 + 64, the
// database's SHA-1 20, content size 8, content CRC32 4), then the content (the path "/forged"
// as 4 + 7, skipped 8, described 1, the record count 8, then the records: a name as 4 + its
// bytes, then five parts: 33 bytes each, or 1 for a part the record lacks (the first record of
// the other database has a ROM and PRG ROM only), then the cartridge, its mapper first).
constexpr std::size_t version_at = 16, layout_at = 20, build_id_at = 29, source_at = 93, content_size_at = 113,
                      crc_at = 121, content_at = 125;
constexpr std::size_t skipped_at = content_at + 11, described_at = skipped_at + 8, count_at = described_at + 1,
                      first_name_at = count_at + 8;
constexpr std::string_view first_name = "Other 1.nes";
constexpr std::size_t first_mapper_at = first_name_at + 4 + first_name.size() + 2 * 33 + 3;

void put_u32(bytes& b, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void put_u64(bytes& b, std::size_t at, std::uint64_t value) {
    for (std::size_t i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
// The content's CRC32 made right again, as a hostile cache would have it.
void fix_crc(bytes& b) {
    const checksum_api* api = checksum_libraries();
    ASSERT_NE(api, nullptr);
    put_u32(b, crc_at, static_cast<std::uint32_t>(api->crc32(0, b.data() + content_at, b.size() - content_at)));
}

TEST_F(DatabaseCache, ADamagedForeignOrHostileCacheIsIgnoredAndWrittenAgain) {
    struct damage {
        const char* what;
        std::function<void(bytes&)> apply;
    };
    const std::vector<damage> cases = {
        {"empty", [](bytes& b) { b.clear(); }},
        {"cut inside the head", [](bytes& b) { b.resize(40); }},
        {"cut after the head", [](bytes& b) { b.resize(content_at); }},
        {"cut by a byte", [](bytes& b) { b.pop_back(); }},
        {"a byte more", [](bytes& b) { b.push_back(0); }},
        {"another magic", [](bytes& b) { b[0] ^= 1; }},
        {"another version", [](bytes& b) { b[version_at] ^= 1; }},
        {"another record layout", [](bytes& b) { b[layout_at] ^= 1; }},
        {"another build", [](bytes& b) { b[build_id_at] ^= 1; }},
        {"another database", [](bytes& b) { b[source_at] ^= 1; }},
        {"a content size too large", [](bytes& b) { put_u64(b, content_size_at, b.size()); }},
        {"a byte of a name changed", [](bytes& b) { b[first_name_at + 4] ^= 1; }},
        // Hostile: the CRC32 made right, the counts and values wrong.
        {"a record count past the bytes", [](bytes& b) { put_u64(b, count_at, ~std::uint64_t{0}); fix_crc(b); }},
        {"a record count one short", [](bytes& b) { put_u64(b, count_at, 1); fix_crc(b); }},
        {"a name longer than the cache", [](bytes& b) { put_u32(b, first_name_at, 0xFFFFFFF0u); fix_crc(b); }},
        {"four described", [](bytes& b) { put_u64(b, skipped_at, 9); b[described_at] = 4; fix_crc(b); }},
        {"described, none skipped", [](bytes& b) { b[described_at] = 1; fix_crc(b); }},
        {"a mapper no header holds", [](bytes& b) { put_u32(b, first_mapper_at, 5000); fix_crc(b); }},
        {"a flag of 2", [](bytes& b) { b[first_name_at + 4 + first_name.size()] = 2; fix_crc(b); }},
    };
    ASSERT_EQ(mkdir(dir.file("cache").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const bytes sound = forged_cache();
    ASSERT_EQ(std::string(sound.begin() + first_name_at + 4, sound.begin() + first_name_at + 4 + first_name.size()),
              first_name);
    const std::vector<std::uint8_t> rewritten =
        database_cache_bytes(load_database(db), sha1_of_file(db), real_path(db));
    for (const damage& d : cases) {
        bytes damaged = sound;
        d.apply(damaged);
        testing::write_file(cache_file(), damaged);
        EXPECT_EQ(described(load_database(db, folder)), plain) << d.what;
        EXPECT_EQ(testing::read_file(cache_file()), bytes(rewritten.begin(), rewritten.end())) << d.what;
    }
}

TEST_F(DatabaseCache, ACacheThatCannotBeWrittenChangesNothing) {
    // The folder's place is a file; the cache's name is a folder.
    write_text(dir.file("a-file"), "x");
    EXPECT_EQ(described(load_database(db, dir.file("a-file/tolvane"))), plain);
    EXPECT_EQ(write_database_cache(dir.file("a-file/tolvane"), load_database(db), sha1_of_file(db), db),
              cache_write_outcome::cannot_make_folder);

    ASSERT_EQ(mkdir(dir.file("cache").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(cache_file().c_str(), 0700), 0);
    EXPECT_EQ(described(load_database(db, folder)), plain);
    EXPECT_EQ(write_database_cache(folder, load_database(db), sha1_of_file(db), db), cache_write_outcome::cannot_write);
    // Nothing but the folder in the way is left there: no temporary.
    EXPECT_EQ(testing::folder_entries(folder), std::set<std::string>{database_cache_name(sha1_of_file(db))});
}

TEST_F(DatabaseCache, ANewCacheOfADatabaseReplacesItsOldOneAndNoOther) {
    EXPECT_EQ(described(load_database(other, folder)), described(load_database(other)));
    EXPECT_EQ(described(load_database(db, folder)), plain);
    const std::string old_cache = cache_file();
    write_text(db, full_database() + "<!-- a line more -->\n");
    EXPECT_EQ(described(load_database(db, folder)), plain);
    EXPECT_NE(cache_file(), old_cache);
    EXPECT_TRUE(testing::file_exists(cache_file()));
    EXPECT_FALSE(testing::file_exists(old_cache));
    EXPECT_EQ(testing::folder_entries(folder).size(), 2u);  // db's new cache and other's
}

// A cache folder another user could write (its mode, its owner) or a link planted in its place
// could hold a cache forged by anyone: it is neither read nor written, and the load is the
// parse's. A link above the folder is the user's own choice of where caches go, and works.
TEST_F(DatabaseCache, AFolderOthersCouldWriteOrALinkInItsPlaceIsNeitherReadNorWritten) {
    const struct {
        const char* what;
        mode_t mode;
        bool link;   // folder is a link to elsewhere, which holds the forged cache
        bool owner;  // elsewhere given to another user (only where this user may)
    } cases[] = {
        {"world-writable", 0777, false, false},
        {"group-writable", 0770, false, false},
        {"a link to a folder", 0700, true, false},
        {"another user's", 0700, false, true},
    };
    ASSERT_EQ(mkdir(dir.file("cache").c_str(), 0700), 0);
    const std::string cache_name = database_cache_name(sha1_of_file(db));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner && geteuid() != 0) continue;  // only root may give a folder away
        const std::string elsewhere = dir.file(std::string("elsewhere ") + c.what);
        const std::string link = dir.file(std::string("cache/link ") + c.what);
        ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
        ASSERT_EQ(chmod(elsewhere.c_str(), c.mode), 0);
        if (c.owner) {
            ASSERT_EQ(chown(elsewhere.c_str(), 65534, 65534), 0);
        }
        testing::write_file(elsewhere + "/" + cache_name, forged_cache());
        const std::string used = c.link ? link : elsewhere;
        if (c.link) {
            ASSERT_EQ(symlink(elsewhere.c_str(), link.c_str()), 0);
        }
        EXPECT_EQ(described(load_database(db, used)), plain) << "the forged cache is not served";
        EXPECT_EQ(testing::folder_entries(elsewhere), std::set<std::string>{cache_name}) << "nothing written there";
        EXPECT_EQ(testing::read_file(elsewhere + "/" + cache_name), forged_cache());
    }
    // Through a link to the folder above it, the cache is the user's own and is used.
    ASSERT_EQ(mkdir(dir.file("real-cache").c_str(), 0700), 0);
    ASSERT_EQ(symlink(dir.file("real-cache").c_str(), dir.file("linked").c_str()), 0);
    EXPECT_EQ(described(load_database(db, dir.file("linked/tolvane"))), plain);
    EXPECT_TRUE(testing::file_exists(dir.file("real-cache/tolvane/") + cache_name));
    EXPECT_EQ(described(load_database(db, dir.file("linked/tolvane"))), plain);
}

}  // namespace
}  // namespace tolvane
