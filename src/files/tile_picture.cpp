#include "files/tile_picture.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <span>

#include "files/png_library.hpp"

namespace tolvane {

namespace {

constexpr int png_bit_depth = 2;
// The fastest level, libdeflate's or zlib's. A tile sheet's rows hold many short repeats (32 tiles' rows side by
// side) that level 6 searches long for: 255 banks of drawn tiles took 193 ms at level 6 and 36 ms
// here, for a PNG 6% larger (1.17 MB against 1.10).
constexpr int png_compression_level = 1;
// An indexed picture of 2-bit pixels gains nothing from PNG's row filters and pays for trying
// them (PNG's own advice for palette images).
constexpr int png_filters = SPNG_FILTER_CHOICE_NONE;

struct png_destination {
    int fd = -1;
    int error = 0;
};

int write_png_bytes(spng_ctx*, void* user, void* data, std::size_t length) {
    auto* destination = static_cast<png_destination*>(user);
    if (write_all(destination->fd, std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), length))) {
        return 0;
    }
    destination->error = errno;
    return SPNG_IO_ERROR;
}

struct context_free {
    const png_api* api;
    void operator()(spng_ctx* context) const { api->ctx_free(context); }
};
using png_context = std::unique_ptr<spng_ctx, context_free>;

write_result encoder_failed(int code, const png_destination& destination) {
    // A failed write may come back as another code of the library's.
    if (destination.error != 0) return {write_outcome::destination_failed, destination.error};
    return {write_outcome::destination_failed, code == SPNG_EMEM ? ENOMEM : EINVAL};
}

int start_png(const png_api& api, spng_ctx* context, const tile_picture& picture, png_destination& destination) {
    spng_ihdr header{};
    header.width = tables_per_bank * table_side;
    header.height = static_cast<std::uint32_t>(picture.banks * png_rows_per_bank);
    header.bit_depth = png_bit_depth;
    header.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte colours{};
    colours.n_entries = static_cast<std::uint32_t>(picture.palette.size());
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
        colours.entries[i].red = picture.palette[i].red;
        colours.entries[i].green = picture.palette[i].green;
        colours.entries[i].blue = picture.palette[i].blue;
    }
    int code = api.set_png_stream(context, write_png_bytes, &destination);
    if (code == 0) code = api.set_ihdr(context, &header);
    if (code == 0) code = api.set_plte(context, &colours);
    if (code == 0) code = api.set_option(context, SPNG_IMG_COMPRESSION_LEVEL, png_compression_level);
    if (code == 0) code = api.set_option(context, SPNG_FILTER_CHOICE, png_filters);
    if (code == 0) {
        code = api.encode_image(context, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    }
    return code;
}

// A picture up to this many bytes of rows (a filter byte and 64 bytes of pixels each; about as
// many as the tiles' own, 16 MiB: any game's CHR) is compressed whole by libdeflate; a larger
// one streams through libspng, row after row, so that it is never held whole.
constexpr std::uint64_t whole_picture_limit = 16 << 20;

constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t png_colour_indexed = 3;
constexpr std::uint8_t png_filter_none = 0;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One chunk: its length, type, data and the CRC32 of type and data.
void put_chunk(const deflate_api& api, std::vector<std::uint8_t>& out, const char (&type)[5],
               std::span<const std::uint8_t> data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typed = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, static_cast<std::uint32_t>(api.crc32(0, out.data() + typed, out.size() - typed)));
}

struct compressor_free {
    const deflate_api* api;
    void operator()(libdeflate_compressor* c) const { api->free_compressor(c); }
};

// The picture's rows, each after its filter byte, compressed whole into one PNG.
write_result write_whole_png(const deflate_api& api, int source_fd, const tile_picture& picture, int fd) {
    const tile_layout layout{picture.area.length, tables_per_bank, 1};
    constexpr std::size_t row_bytes = tables_per_bank * table_side / 4;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(picture.banks) * png_rows_per_bank * (1 + row_bytes));
    std::vector<std::uint8_t> bank;
    std::array<std::uint8_t, row_bytes> packed{};
    std::size_t at = 0;
    for (std::uint64_t b = picture.first_bank; b < picture.first_bank + picture.banks; ++b) {
        if (!read_area_bytes(source_fd, picture.area, band_offset(layout, b), band_bytes(layout), bank)) {
            return {write_outcome::source_failed, errno};
        }
        for (unsigned row = 0; row < png_rows_per_bank; ++row) {
            packed_band_row(layout, b, bank, row, packed);
            rows[at++] = png_filter_none;
            std::copy(packed.begin(), packed.end(), rows.begin() + static_cast<std::ptrdiff_t>(at));
            at += row_bytes;
        }
    }
    const std::unique_ptr<libdeflate_compressor, compressor_free> compressor(
        api.alloc_compressor(png_compression_level), compressor_free{&api});
    if (!compressor) return {write_outcome::destination_failed, ENOMEM};
    std::vector<std::uint8_t> compressed(api.zlib_compress_bound(compressor.get(), rows.size()));
    compressed.resize(api.zlib_compress(compressor.get(), rows.data(), rows.size(), compressed.data(), compressed.size()));
    if (compressed.empty()) return {write_outcome::destination_failed, ENOMEM};

    std::vector<std::uint8_t> header;
    put_u32(header, tables_per_bank * table_side);
    put_u32(header, static_cast<std::uint32_t>(picture.banks * png_rows_per_bank));
    for (const std::uint8_t b : {static_cast<std::uint8_t>(png_bit_depth), png_colour_indexed, std::uint8_t{0},
                                 std::uint8_t{0}, std::uint8_t{0}}) {
        header.push_back(b);  // compression, filter and interlace methods 0
    }
    std::vector<std::uint8_t> colours;
    for (const rgb& c : picture.palette) {
        colours.push_back(c.red);
        colours.push_back(c.green);
        colours.push_back(c.blue);
    }
    std::vector<std::uint8_t> out(png_signature.begin(), png_signature.end());
    put_chunk(api, out, "IHDR", header);
    put_chunk(api, out, "PLTE", colours);
    put_chunk(api, out, "IDAT", compressed);
    put_chunk(api, out, "IEND", {});
    if (!write_all(fd, out)) return {write_outcome::destination_failed, errno};
    return {write_outcome::ok, 0};
}

}  // namespace

bool read_area_bytes(int fd, const byte_range& area, std::uint64_t from, std::size_t size,
                     std::vector<std::uint8_t>& out) {
    out.clear();
    if (from >= area.length) return true;
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, area.length - from)));
    // An offset past what a file can hold is a file that ends before it.
    if (area.offset > UINT64_MAX - from) {
        out.clear();
        return true;
    }
    const ssize_t got = read_at(fd, area.offset + from, out);
    if (got < 0) {
        out.clear();
        return false;
    }
    out.resize(static_cast<std::size_t>(got));
    return true;
}

write_result write_tile_png(int source_fd, const tile_picture& picture, const std::string& output,
                            output_set& outputs) {
    if (png_library() == nullptr) return {write_outcome::destination_failed, ELIBACC};
    int fd = -1;
    const write_result begun = outputs.begin_file(output, fd);
    if (begun.outcome != write_outcome::ok) return begun;
    const write_result written = write_tile_png_to(source_fd, picture, fd);
    if (written.outcome != write_outcome::ok) return written;
    return outputs.finish_file();
}

write_result write_tile_png_to(int source_fd, const tile_picture& picture, int destination_fd) {
    const png_api* api = png_library();
    if (api == nullptr) return {write_outcome::destination_failed, ELIBACC};
    png_destination destination;
    destination.fd = destination_fd;
    const deflate_api* deflate = deflate_library();
    const std::uint64_t row_bytes = 1 + tables_per_bank * table_side / 4;
    if (deflate != nullptr && picture.banks <= whole_picture_limit / (png_rows_per_bank * row_bytes)) {
        return write_whole_png(*deflate, source_fd, picture, destination_fd);
    }
    const png_context context(api->ctx_new(SPNG_CTX_ENCODER), context_free{api});
    if (!context) return {write_outcome::destination_failed, ENOMEM};
    const int started = start_png(*api, context.get(), picture, destination);
    if (started != 0) return encoder_failed(started, destination);

    const tile_layout layout{picture.area.length, tables_per_bank, 1};
    std::vector<std::uint8_t> bank;
    std::array<std::uint8_t, tables_per_bank * table_side / 4> packed{};
    for (std::uint64_t b = picture.first_bank; b < picture.first_bank + picture.banks; ++b) {
        if (!read_area_bytes(source_fd, picture.area, band_offset(layout, b), band_bytes(layout), bank)) {
            return {write_outcome::source_failed, errno};
        }
        for (unsigned row = 0; row < png_rows_per_bank; ++row) {
            packed_band_row(layout, b, bank, row, packed);
            const int code = api->encode_row(context.get(), packed.data(), packed.size());
            // The last row ends the image: the library then writes the PNG's end.
            if (code != 0 && code != SPNG_EOI) return encoder_failed(code, destination);
        }
    }
    return {};
}

}  // namespace tolvane
