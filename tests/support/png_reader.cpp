#include "support/png_reader.hpp"

#include <spng.h>

#include <memory>

namespace tolvane::testing {

decoded_png decode_png(const bytes& png) {
    decoded_png d;
    const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr ihdr{};
    spng_plte plte{};
    int r = spng_set_png_buffer(ctx.get(), png.data(), png.size());
    if (r == 0) r = spng_get_ihdr(ctx.get(), &ihdr);
    if (r == 0) r = spng_get_plte(ctx.get(), &plte);
    std::size_t size = 0;
    if (r == 0) r = spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size);
    bytes packed(size);
    if (r == 0) r = spng_decode_image(ctx.get(), packed.data(), packed.size(), SPNG_FMT_PNG, 0);
    if (r != 0) {
        d.error = spng_strerror(r);
        return d;
    }
    d.width = ihdr.width;
    d.height = ihdr.height;
    d.bit_depth = ihdr.bit_depth;
    d.colour_type = ihdr.color_type;
    for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
        d.palette.push_back({plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue});
    }
    if (d.bit_depth != 2) {
        d.error = "bit depth " + std::to_string(d.bit_depth);
        return d;
    }
    const std::size_t row_bytes = (d.width + 3) / 4;
    for (unsigned y = 0; y < d.height; ++y) {
        for (unsigned x = 0; x < d.width; ++x) {
            const std::uint8_t byte = packed[y * row_bytes + x / 4];
            d.indices.push_back(static_cast<std::uint8_t>((byte >> (6 - 2 * (x % 4))) & 3u));
        }
    }
    d.ok = true;
    return d;
}

}  // namespace tolvane::testing
