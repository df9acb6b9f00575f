/*
 * Decides whether and how an image can be converted, and prepares the output names.
 * check_source_image reads the disk header into the shared source_header, prints its summary and
 * passes it to classify_source for a layout number. derive_output_name swaps the extension and
 * resolves the path on disk. outputs_may_be_written comes last, since it needs the open source,
 * the derived names and a source_header already filled for the same image.
 */
#include "convert/source_check.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "console/console.hpp"

namespace tolvane {

image_header source_header;

namespace {

constexpr const char* trained_text = "\n%s is a trained ROM!!!";
constexpr const char* cannot_read_text = "\nCan't read source file";
constexpr const char* name_too_long_text =
    "\nCannot convert image: an output name made from %s would have more than 79 characters.\n";
constexpr const char* output_is_source_text =
    "\nCannot convert image: the output %s is the image itself.\n";
constexpr const char* source_too_short_text =
    "\nCannot convert image: the file is shorter than its header claims (%ld of %ld bytes).\n";

constexpr unsigned largest_small_prg_count = 2;

struct small_layout {
    unsigned chr_count;
    fam_layout layout;
};
// CHR bank count to layout: 1, 2 and 4 banks give layouts 1, 2 and 3, while 0 or 3 banks fit none.
constexpr small_layout small_layouts[] = {{1, 1}, {2, 2}, {4, 3}};

struct switched_layout {
    unsigned prg_count;
    fam_layout layout;
};
constexpr switched_layout switched_layouts[] = {{8, 4}, {16, 5}};
constexpr unsigned switched_layout_mapper = 2;

void print_summary(const image_name& image) {
    const image_header& h = source_header;
    const unsigned mapper = mapper_number(h);
    print("Source filename:\t%s", image.shown.data());
    print("\nProgram ROM:\t\t%dk (%ld bytes)", prg_bank_count(h) * 16, prg_size(h));
    print("\nVideo ROM:\t\t");
    if (chr_bank_count(h) != 0) {
        print("%dk (%ld bytes)", chr_bank_count(h) * 8, chr_size(h));
    } else {
        print("(none)");
    }
    print("\nMapper Type:\t\t%s (%d)\n", mapper_description(mapper), mapper);
}

}  // namespace

// The trainer rules an image out first. Up to 2 PRG banks, 0 included, the CHR count alone decides
// and the mapper is not looked at; above that, PRG count, absent CHR and mapper must all match. So
// 8 PRG banks without CHR on mapper 2 give layout 4.
fam_layout classify_source(const image_header& h) {
    if (has_flag(h, flag_trainer)) return no_fam_layout;
    if (prg_bank_count(h) <= largest_small_prg_count) {
        for (const small_layout& s : small_layouts) {
            if (chr_bank_count(h) == s.chr_count) return s.layout;
        }
        return no_fam_layout;
    }
    for (const switched_layout& s : switched_layouts) {
        if (prg_bank_count(h) == s.prg_count && chr_bank_count(h) == 0 &&
            mapper_number(h) == switched_layout_mapper) {
            return s.layout;
        }
    }
    return no_fam_layout;
}

bool open_source(const image_name& image, byte_file& source) {
    if (!source.open(image.path.data(), "rb")) return false;
    struct stat info;
    // On POSIX systems opening a directory for reading can succeed and fail only at the first
    // read, so the type is checked here.
    if (fstat(source.descriptor(), &info) == 0 && S_ISDIR(info.st_mode)) {
        source.close();
        // Set after the close, which could otherwise overwrite errno before the caller reports it.
        errno = EISDIR;
        return false;
    }
    return true;
}

fam_layout check_source_image(const image_name& image) {
    byte_file file;
    if (!open_source(image, file)) return no_fam_layout;
    // Cleared first so that a short file leaves zeros rather than bytes of the image read before.
    source_header = image_header{};
    file.read_at(0, source_header.bytes.data(), header_size);
    if (file.read_failed()) {
        report_error(cannot_read_text);
        return no_fam_layout;
    }
    file.close();
    if (has_flag(source_header, flag_trainer)) {
        print(trained_text, image.shown.data());
        return no_fam_layout;
    }
    print_summary(image);
    return classify_source(source_header);
}

bool replace_extension(name_field& name, const char* ext) {
    const std::size_t length = std::strlen(name.data());
    const char* last_dot = std::strrchr(name.data(), '.');
    const std::size_t stem = last_dot != nullptr ? static_cast<std::size_t>(last_dot - name.data()) : length;
    const std::size_t ext_length = std::strlen(ext);
    // The >= keeps room for the terminating NUL. GAME.NES with .FAM has a stem of 4 and an
    // extension of 4, and the copy moves 5 bytes, NUL included.
    if (stem + ext_length >= name.size()) return false;
    std::memcpy(name.data() + stem, ext, ext_length + 1);
    return true;
}

bool derive_output_name(const image_name& image, const char* ext, output_name& output) {
    output.shown = image.shown;
    if (!replace_extension(output.shown, ext)) {
        print(name_too_long_text, image.shown.data());
        return false;
    }
    // Resolved from the new name, not from the image's path, so an existing output whose name
    // differs in case can be found.
    resolve_name_case(output.shown.data(), output.path);
    return true;
}

bool outputs_may_be_written(const image_name& image, byte_file& source, const output_name* outputs,
                            std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Compares the files rather than the spelling of their names; opening such an output for
        // writing would empty the image before it is copied.
        if (same_file(image.path.data(), outputs[i].path.data())) {
            print(output_is_source_text, outputs[i].shown.data());
            return false;
        }
    }
    struct stat info;
    if (fstat(source.descriptor(), &info) != 0) {
        report_error(cannot_read_text);
        return false;
    }
    const long needed = static_cast<long>(logical_length(source_header));
    // A longer file passes, as the extra bytes are not needed. A file exactly as long as the
    // header claims passes too.
    if (info.st_size < needed) {
        print(source_too_short_text, static_cast<long>(info.st_size), needed);
        return false;
    }
    return true;
}

}  // namespace tolvane
