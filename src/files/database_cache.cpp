#include "files/database_cache.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <concepts>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <type_traits>
#include <utility>

#include "files/checksum_libraries.hpp"
#include "files/file_descriptor.hpp"
#include "files/folders.hpp"
#include "files/temporary_files.hpp"

namespace tolvane {

namespace {

constexpr std::string_view cache_subfolder = "/tolvane";
constexpr std::string_view default_cache_home = "/.cache";
constexpr std::string_view name_prefix = "database-";
constexpr std::string_view temporary_mark = ".tmp-";
constexpr mode_t file_mode = 0600;
// The first bytes of every cache, and the version of what follows them: raised whenever the
// cache's own layout changes (the records' layout is checked by its fingerprint).
constexpr std::array<std::uint8_t, 16> magic = {'t', 'o', 'l', 'v', 'a', 'n', 'e', ' ',
                                                'd', 'b', ' ', 'c', 'a', 'c', 'h', 'e'};
constexpr std::uint32_t format_version = 1;
constexpr std::size_t most_build_id = 64;
// A cache larger than this is no cache of any database (the real one makes about 7 MB).
constexpr std::uint64_t largest_cache = std::uint64_t{1} << 31;
// A temporary this old was left by a run that was killed: it is removed.
constexpr std::time_t abandoned_after = 3600;

// --- The records, field by field ------------------------------------------------------------

// Every member a cache keeps of a record, in order: the one list the writer, the reader and the
// layout's fingerprint all walk. A new member of a record or a cartridge is one line here.
// A part the record lacks is its flag alone (the rest of it is the default).
template <typename Io, typename Checksums>
void checksum_fields(Io& io, Checksums& c) {
    io(c.present);
    if (!c.present) return;
    io(c.size);
    io(c.crc32);
    io(c.sha1);
}

template <typename Io, typename Cartridge>
void cartridge_fields(Io& io, Cartridge& c) {
    io(c.mapper);
    io(c.submapper);
    io(c.prg_rom);
    io(c.chr_rom);
    io(c.vertical_mirroring);
    io(c.four_screen);
    io(c.battery);
    io(c.trainer);
    io(c.console);
    io(c.extended_console);
    io(c.vs_ppu);
    io(c.vs_hardware);
    io(c.timing);
    io(c.prg_ram);
    io(c.prg_nvram);
    io(c.chr_ram);
    io(c.chr_nvram);
    io(c.misc_roms);
    io(c.expansion_device);
    io(c.stated);
}

template <typename Io, typename Record>
void record_fields(Io& io, Record& r) {
    io(r.name);
    checksum_fields(io, r.rom);
    checksum_fields(io, r.prg);
    checksum_fields(io, r.chr);
    checksum_fields(io, r.trainer);
    checksum_fields(io, r.misc);
    cartridge_fields(io, r.cart);
}

// How many members an aggregate has: the most values it can be initialized from one by one.
// The lists above must name them all: a member added to a record, a part or a cartridge stops
// the build here until its line is added there.
struct any_value {
    template <typename T>
    operator T() const;
};
template <typename T, typename... Values>
constexpr std::size_t member_count(Values... values) {
    if constexpr (requires { T{values..., any_value{}}; }) {
        return member_count<T>(values..., any_value{});
    } else {
        return sizeof...(Values);
    }
}
static_assert(member_count<header_record>() == 7, "record_fields must list every member of header_record");
static_assert(member_count<rom_checksums>() == 4, "checksum_fields must list every member of rom_checksums");
static_assert(member_count<cartridge>() == 20, "cartridge_fields must list every member of cartridge");
static_assert(member_count<skipped_record>() == 5, "skipped_fields must list every member of skipped_record");

template <typename T>
concept number_field = std::integral<T> || std::is_enum_v<T>;

// The unsigned word a number field is written as: its own width.
template <number_field T>
auto wire_word() {
    if constexpr (std::is_enum_v<T>) {
        return std::make_unsigned_t<std::underlying_type_t<T>>{};
    } else if constexpr (std::is_same_v<T, bool>) {
        return std::uint8_t{};
    } else {
        return std::make_unsigned_t<T>{};
    }
}
template <number_field T>
using wire = decltype(wire_word<T>());

// Bytes out: numbers little-endian at their own width, a text as its length and bytes.
struct byte_writer {
    std::vector<std::uint8_t> bytes;

    template <number_field T>
    void operator()(const T& value) {
        auto n = static_cast<wire<T>>(value);
        std::array<std::uint8_t, sizeof(T)> little;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(little.data(), &n, sizeof(T));
        } else {
            for (std::size_t i = 0; i < sizeof(T); ++i) {
                little[i] = static_cast<std::uint8_t>(n & 0xFF);
                if constexpr (sizeof(T) > 1) n = static_cast<decltype(n)>(n >> 8);
            }
        }
        bytes.insert(bytes.end(), little.begin(), little.end());
    }
    void operator()(const sha1_value& sha1) { bytes.insert(bytes.end(), sha1.begin(), sha1.end()); }
    void operator()(const field_set& fields) { (*this)(fields.bits()); }
    void operator()(const std::string& text) {
        (*this)(static_cast<std::uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
};

// Bytes in, each read only where that many are left: after the first that is not, nothing more
// is read and ok stays false.
struct byte_reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    bool ok = true;

    std::size_t left() const { return bytes.size() - at; }
    bool take(std::size_t count) {
        if (!ok || count > left()) return ok = false;
        return true;
    }
    template <number_field T>
    void operator()(T& value) {
        if (!take(sizeof(T))) return;
        using word = wire<T>;
        word n = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&n, bytes.data() + at, sizeof(T));
        } else {
            for (std::size_t i = sizeof(T); i-- > 0;) n = static_cast<word>(static_cast<word>(n << 8) | bytes[at + i]);
        }
        at += sizeof(T);
        if constexpr (std::is_same_v<T, bool>) {
            if (n > 1) ok = false;
            value = n == 1;
        } else {
            value = static_cast<T>(n);
        }
    }
    void operator()(sha1_value& sha1) {
        if (!take(sha1.size())) return;
        std::memcpy(sha1.data(), bytes.data() + at, sha1.size());
        at += sha1.size();
    }
    // A set of fields holds no bit beyond the last field.
    void operator()(field_set& fields) {
        std::uint32_t bits = 0;
        (*this)(bits);
        fields = field_set::of_bits(bits);
        if (fields.bits() != bits) ok = false;
    }
    void operator()(std::string& text) {
        std::uint32_t size = 0;
        (*this)(size);
        if (!take(size)) return;
        text.assign(reinterpret_cast<const char*>(bytes.data() + at), size);
        at += size;
    }
};

// The layout the fields above give: each field's kind and width, in order, folded into a
// number (FNV-1a), and the fewest bytes one record takes.
struct layout_walker {
    std::uint64_t fingerprint = 14695981039346656037u;
    std::size_t fixed_bytes = 0;
    void mix(std::uint64_t value) {
        fingerprint ^= value;
        fingerprint *= 1099511628211u;
    }
    template <number_field T>
    void operator()(const T&) {
        mix((std::is_enum_v<T> ? 0x100 : std::is_same_v<T, bool> ? 0x200 : 0x300) + sizeof(T));
        fixed_bytes += sizeof(T);
    }
    void operator()(const sha1_value& sha1) {
        mix(0x400 + sha1.size());
        fixed_bytes += sha1.size();
    }
    void operator()(const field_set&) {
        mix(0x600 + sizeof(std::uint32_t));
        fixed_bytes += sizeof(std::uint32_t);
    }
    void operator()(const std::string&) {
        mix(0x500);
        fixed_bytes += sizeof(std::uint32_t);
    }
};

// The fingerprint is of a record with every part (so that each member of a part counts), the
// fewest bytes of one with none.
const layout_walker& record_layout() {
    static const layout_walker layout = [] {
        layout_walker walker;
        header_record whole;
        for (rom_checksums* part : {&whole.rom, &whole.prg, &whole.chr, &whole.trainer, &whole.misc}) part->present = true;
        record_fields(walker, whole);
        layout_walker least;
        const header_record none;
        record_fields(least, none);
        walker.fixed_bytes = least.fixed_bytes;
        return walker;
    }();
    return layout;
}

// --- The program that writes -----------------------------------------------------------------

// The GNU build ID of the running program, from its own notes: the cache of another build (which
// may read the XML otherwise) is not this one's. Empty where the program has none.
const std::vector<std::uint8_t>& program_build_id() {
    static const std::vector<std::uint8_t> id = [] {
        std::vector<std::uint8_t> found;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) -> int {
                auto& out = *static_cast<std::vector<std::uint8_t>*>(data);
                for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                    if (segment.p_type != PT_NOTE) continue;
                    const std::size_t align = segment.p_align == 8 ? 8 : 4;
                    const auto* at = reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + segment.p_vaddr);
                    std::size_t left = segment.p_memsz;
                    while (left >= sizeof(ElfW(Nhdr))) {
                        ElfW(Nhdr) note;
                        std::memcpy(&note, at, sizeof note);
                        const std::size_t name = (note.n_namesz + align - 1) & ~(align - 1);
                        const std::size_t desc = (note.n_descsz + align - 1) & ~(align - 1);
                        if (name > left || desc > left || sizeof note + name + desc > left) break;
                        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                            std::memcmp(at + sizeof note, "GNU", 4) == 0 && note.n_descsz <= most_build_id) {
                            out.assign(at + sizeof note + name, at + sizeof note + name + note.n_descsz);
                            return 1;
                        }
                        at += sizeof note + name + desc;
                        left -= sizeof note + name + desc;
                    }
                }
                return 1;  // the first object is the program itself
            },
            &found);
        return found;
    }();
    return id;
}

// --- The whole cache -------------------------------------------------------------------------

// What comes before the content: magic, version, the records' layout, the writer's build ID, the
// database's SHA-1, and the content's length and CRC32.
struct cache_head {
    std::array<std::uint8_t, magic.size()> magic_bytes{};
    std::uint32_t version = 0;
    std::uint64_t layout = 0;
    std::uint8_t build_id_size = 0;
    std::array<std::uint8_t, most_build_id> build_id{};
    sha1_value source{};
    std::uint64_t content_size = 0;
    std::uint32_t content_crc32 = 0;
};

template <typename Io, typename Head>
void head_fields(Io& io, Head& h) {
    for (auto& byte : h.magic_bytes) io(byte);
    io(h.version);
    io(h.layout);
    io(h.build_id_size);
    for (auto& byte : h.build_id) io(byte);
    io(h.source);
    io(h.content_size);
    io(h.content_crc32);
}

cache_head head_for(const sha1_value& source) {
    cache_head head;
    head.magic_bytes = magic;
    head.version = format_version;
    head.layout = record_layout().fingerprint;
    const std::vector<std::uint8_t>& id = program_build_id();
    head.build_id_size = static_cast<std::uint8_t>(id.size());
    std::copy(id.begin(), id.end(), head.build_id.begin());
    head.source = source;
    return head;
}

bool same_writer(const cache_head& a, const cache_head& b) {
    return a.magic_bytes == b.magic_bytes && a.version == b.version && a.layout == b.layout &&
           a.build_id_size == b.build_id_size && a.build_id == b.build_id && a.source == b.source;
}

std::size_t head_size() {
    byte_writer w;
    cache_head head;
    head_fields(w, head);
    return w.bytes.size();
}

template <typename Io, typename Skipped>
void skipped_fields(Io& io, Skipped& s) {
    io(s.line);
    io(s.element);
    io(s.attribute);
    io(s.value);
    io(s.reason);
}

// The content: the database's path, the count of records skipped and the first of them
// described, then the records.
std::optional<database_load> read_content(byte_reader& in) {
    database_load load;
    std::string path;
    in(path);
    std::uint64_t skipped = 0;
    in(skipped);
    std::uint8_t described = 0;
    in(described);
    if (!in.ok || described > skipped_described || described > skipped) return std::nullopt;
    load.skipped = static_cast<std::size_t>(skipped);
    for (std::uint8_t i = 0; i < described; ++i) {
        skipped_record s;
        skipped_fields(in, s);
        if (!in.ok || s.reason > skip_reason::rom_not_its_parts || s.reason < skip_reason::unknown_value) {
            return std::nullopt;
        }
        load.first_skipped.push_back(std::move(s));
    }
    std::uint64_t count = 0;
    in(count);
    if (!in.ok || count > in.left() / record_layout().fixed_bytes) return std::nullopt;
    load.database.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        header_record record;
        record_fields(in, record);
        if (!in.ok || !is_kept_record(record)) return std::nullopt;
        load.database.add(std::move(record));
    }
    if (in.left() != 0) return std::nullopt;
    load.database.index();
    return load;
}

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
    const checksum_api* api = checksum_libraries();
    return api->crc32(0, bytes.data(), bytes.size());
}

// The path a cache names its database by: absolute, links resolved, where that can be had.
std::string source_name(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string name(resolved);
    std::free(resolved);
    return name;
}

// The database path a cache file in folder names, from its first bytes only; empty when it
// names none.
std::string source_of_cache(int folder, const char* name) {
    const file_descriptor file(openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!file.is_open()) return "";
    std::array<std::uint8_t, 8192> first{};
    const ssize_t got = read_at(file.get(), 0, first);
    if (got <= 0) return "";
    byte_reader in{std::span(first.data(), static_cast<std::size_t>(got))};
    cache_head head;
    head_fields(in, head);
    std::string path;
    in(path);
    if (!in.ok || head.magic_bytes != magic) return "";
    return path;
}

// The cache folder, open, where it is this user's alone: a folder of that very name (a link in
// its place is not followed), owned by this user and writable by no one else, so that no one
// else can plant a cache or a link in it. Not open otherwise.
file_descriptor open_own_folder(const std::string& folder) {
    file_descriptor place(open_file(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    struct stat info;
    if (!place.is_open() || fstat(place.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return file_descriptor();
    }
    return place;
}

// Removes the caches other than keep that name source as their database, and temporaries left
// by runs that were killed.
void remove_older_caches(int folder, const std::string& keep, const std::string& source) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = fdopendir(listing);
    if (entries == nullptr) {
        close(listing);
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> doomed;
    while (const dirent* entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(name_prefix) || name == keep) continue;
        if (name.find(temporary_mark) != std::string_view::npos) {
            struct stat info;
            if (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_mtime + abandoned_after < now) {
                doomed.emplace_back(name);
            }
        } else if (source_of_cache(folder, entry->d_name) == source) {
            doomed.emplace_back(name);
        }
    }
    closedir(entries);
    for (const std::string& name : doomed) unlinkat(folder, name.c_str(), 0);
}

}  // namespace

std::optional<std::string> database_cache_folder(const char* xdg_cache_home, const char* home) {
    std::string folder;
    if (xdg_cache_home != nullptr && xdg_cache_home[0] == '/') {
        folder = xdg_cache_home;
    } else if (home != nullptr && home[0] == '/') {
        folder = home;
        while (!folder.empty() && folder.back() == '/') folder.pop_back();  // one '/' between the two
        folder += default_cache_home;
    } else {
        return std::nullopt;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + std::string(cache_subfolder);
}

std::string database_cache_name(const sha1_value& source) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string name(name_prefix);
    for (const std::uint8_t byte : source) {
        name += digits[byte >> 4];
        name += digits[byte & 0xF];
    }
    return name;
}

std::vector<std::uint8_t> database_cache_bytes(const database_load& load, const sha1_value& source,
                                               const std::string& source_path) {
    // The head first, its content size and CRC32 put in once the content is written after it.
    cache_head head = head_for(source);
    byte_writer out;
    // Room for every record with all its parts and a name of 64 bytes: one allocation.
    out.bytes.reserve(head_size() + source_path.size() + 256 +
                      load.database.records().size() * (record_layout().fixed_bytes + 4 * 33 + 64));
    head_fields(out, head);
    const std::size_t content_at = out.bytes.size();
    out(source_path);
    out(static_cast<std::uint64_t>(load.skipped));
    const std::size_t described = std::min(load.first_skipped.size(), skipped_described);
    out(static_cast<std::uint8_t>(described));
    for (std::size_t i = 0; i < described; ++i) skipped_fields(out, load.first_skipped[i]);
    out(static_cast<std::uint64_t>(load.database.records().size()));
    for (const header_record& record : load.database.records()) record_fields(out, record);

    const std::span<const std::uint8_t> content = std::span(out.bytes).subspan(content_at);
    head.content_size = content.size();
    head.content_crc32 = crc32_of(content);
    byte_writer finished;
    head_fields(finished, head);
    std::memcpy(out.bytes.data(), finished.bytes.data(), finished.bytes.size());
    return std::move(out.bytes);
}

std::optional<database_load> database_from_cache_bytes(std::span<const std::uint8_t> bytes, const sha1_value& source) {
    if (checksum_libraries() == nullptr) return std::nullopt;
    byte_reader in{bytes};
    cache_head head;
    head_fields(in, head);
    if (!in.ok || !same_writer(head, head_for(source)) || head.content_size != in.left()) return std::nullopt;
    const std::span<const std::uint8_t> content = bytes.subspan(in.at);
    if (crc32_of(content) != head.content_crc32) return std::nullopt;
    byte_reader content_in{content};
    return read_content(content_in);
}

std::optional<database_load> read_database_cache(const std::string& folder, const sha1_value& source) {
    const file_descriptor place = open_own_folder(folder);
    if (!place.is_open()) return std::nullopt;
    // A regular file of that name, never a link, and never blocking on a FIFO.
    const file_descriptor file(
        openat(place.get(), database_cache_name(source).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!file.is_open() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > largest_cache ||
        static_cast<std::uint64_t>(info.st_size) < head_size()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    const ssize_t got = read_at(file.get(), 0, bytes);
    if (got < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(got));
    return database_from_cache_bytes(bytes, source);
}

cache_write_outcome write_database_cache(const std::string& folder, const database_load& load,
                                         const sha1_value& source, const std::string& source_path) {
    if (checksum_libraries() == nullptr) return cache_write_outcome::cannot_write;
    if (!make_folders(folder)) return cache_write_outcome::cannot_make_folder;
    const file_descriptor place = open_own_folder(folder);
    if (!place.is_open()) return cache_write_outcome::cannot_make_folder;
    const std::string source_full = source_name(source_path);
    const std::vector<std::uint8_t> bytes = database_cache_bytes(load, source, source_full);
    const std::string name = database_cache_name(source);
    static std::atomic<unsigned> made{0};
    const std::string temporary = name + std::string(temporary_mark) + std::to_string(getpid()) + "-" +
                                  std::to_string(made.fetch_add(1));
    // Held from its creation, so that a signal that ends the run removes it.
    std::size_t slot = 0;
    file_descriptor file;
    {
        const signals_held held;
        file = file_descriptor(openat(place.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, file_mode));
        if (!file.is_open()) return cache_write_outcome::cannot_write;
        if (!hold_temporary(place.get(), temporary.c_str(), slot)) {
            unlinkat(place.get(), temporary.c_str(), 0);
            return cache_write_outcome::cannot_write;
        }
    }
    const bool written = write_all(file.get(), bytes) && fsync(file.get()) == 0 && file.close();
    {
        const signals_held held;
        const bool placed = written && renameat(place.get(), temporary.c_str(), place.get(), name.c_str()) == 0;
        if (!placed) unlinkat(place.get(), temporary.c_str(), 0);
        release_temporary(slot);
        if (!placed) return cache_write_outcome::cannot_write;
    }
    remove_older_caches(place.get(), name, source_full);
    return cache_write_outcome::written;
}

}  // namespace tolvane
