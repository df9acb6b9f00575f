// Arbitrary images through both writers, in memory: no crash, no copy outside the banks the
// header claims, and every output the size its format defines; a source that ends early stops
// the writer with source_short and nothing else. A FAM file read back by the same layouts gives
// the image's banks back, and any file read as a FAM file is read without a crash.
//
// Input: 16 header bytes, 3 bytes that choose the image's length around what the header claims,
// then bytes that fill the banks (repeated), so that large images stay cheap to describe.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "ines/fam.hpp"
#include "ines/forms.hpp"
#include "ines/header.hpp"
#include "ines/pasofami.hpp"
#include "support/memory_sink.hpp"

namespace {

using namespace tolvane;

// Larger than the largest FAM source (16 PRG banks); larger claims are cut short.
constexpr std::size_t largest_file = 300000;

void check(bool condition) {
    if (!condition) std::abort();
}

// Keeps the output and checks every copy against the source and the header's claim.
class checking_sink final : public output_sink {
public:
    checking_sink(std::span<const std::uint8_t> source, std::uint64_t claimed) : source_(source), claimed_(claimed) {}

    write_status put(std::span<const std::uint8_t> bytes) override {
        size += bytes.size();
        return write_status::ok;
    }
    write_status fill(std::uint8_t, std::uint32_t count) override {
        size += count;
        return write_status::ok;
    }
    write_status copy(std::uint32_t offset, std::uint32_t length) override {
        check(offset >= header_size);                           // never the header
        check(std::uint64_t{offset} + length <= claimed_);      // never past what the header claims
        if (std::uint64_t{offset} + length > source_.size()) return write_status::source_short;
        // Touch the bytes, as a real copy would: a bad offset shows under the sanitizers.
        if (length > 0) last_byte ^= source_[offset + length - 1];
        size += length;
        return write_status::ok;
    }

    std::uint64_t size = 0;
    std::uint8_t last_byte = 0;

private:
    std::span<const std::uint8_t> source_;
    std::uint64_t claimed_;
};

constexpr std::array<std::uint8_t, 256> ramp = [] {
    std::array<std::uint8_t, 256> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}();

// Fills out with pattern over and over, a block at a time: a byte-by-byte loop would cost most of
// each run under the fuzzer's instrumentation.
void repeat_into(std::span<std::uint8_t> out, std::span<const std::uint8_t> pattern) {
    std::size_t done = std::min(out.size(), pattern.size());
    std::copy_n(pattern.begin(), done, out.begin());
    while (done < out.size()) {
        const std::size_t part = std::min(done, out.size() - done);
        std::copy_n(out.begin(), part, out.begin() + static_cast<std::ptrdiff_t>(done));
        done += part;
    }
}

// Header, PRG and CHR as bytes 4 and 5 count them: what the writers copy from.
std::uint64_t counted_length(const image_header& h) { return header_size + std::uint64_t{prg_size(h)} + chr_size(h); }

// The FAM file of a complete image, read back: its layout and its banks, PRG then CHR, where a
// 16 KB image's bank (or a 32 KB image whose first bank is zero) comes back alone.
void check_read_back(fam_layout layout, const image_header& h, std::span<const std::uint8_t> file) {
    testing::memory_sink sink(file);
    check(write_fam(layout, h, sink) == write_status::ok);
    const fam_contents read = read_fam(sink.written);
    if (prg_bank_count(h) == 0) {
        check(read.layout == fam_layout::none);  // no layout holds an image without PRG
        return;
    }
    check(read.layout == layout);
    std::vector<std::uint8_t> banks;
    for (const auto bank : read.prg_banks) banks.insert(banks.end(), bank.begin(), bank.end());
    banks.insert(banks.end(), read.chr.begin(), read.chr.end());
    const auto prg_start = file.begin() + header_size;
    const auto skipped = read.padded_single_prg && prg_bank_count(h) == 2 ? prg_bank_size : 0;
    check(std::equal(banks.begin(), banks.end(), prg_start + skipped, file.begin() + counted_length(h)));
    check(banks.size() == counted_length(h) - header_size - skipped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header_size + 3) return 0;
    const image_header h = header_from_bytes(std::span<const std::uint8_t>(data, header_size));
    const long claimed = static_cast<long>(counted_length(h));
    // The length: exact, a little short or long, or anywhere up to the cap.
    const int choice = data[header_size] % 4;
    const long offset = (data[header_size + 1] << 8) | data[header_size + 2];
    long length = claimed;
    if (choice == 1) length = claimed - 1 - offset;
    if (choice == 2) length = claimed + offset;
    if (choice == 3) length = offset;
    length = std::clamp(length, 0L, static_cast<long>(largest_file));

    std::vector<std::uint8_t> file(static_cast<std::size_t>(length));
    std::copy_n(h.bytes.begin(), std::min(file.size(), header_size), file.begin());
    if (file.size() > header_size) {
        std::span<const std::uint8_t> fill(data + header_size + 3, size - header_size - 3);
        if (fill.empty()) fill = ramp;
        repeat_into(std::span<std::uint8_t>(file).subspan(header_size), fill);
    }
    // What the file's first 16 bytes read as, missing bytes as 0.
    const image_header stored = header_from_bytes(file);
    const bool complete = file.size() >= counted_length(stored);
    const header_facts facts = decode_header(stored, file.size());
    // The conversions refuse any other image before a writer runs.
    if (facts.bank_fit != bank_count_fit::fits) {
        check(classify_source(facts) == fam_layout::none);
        return 0;
    }
    check(facts.prg.bytes == prg_size(stored) && facts.chr.bytes == chr_size(stored));

    const fam_layout layout = classify_source(facts);
    if (layout != fam_layout::none) {
        checking_sink sink(file, counted_length(stored));
        const write_status r = write_fam(layout, stored, sink);
        check(r == (complete ? write_status::ok : write_status::source_short));
        if (complete) check(sink.size == fam_layout_size(layout, prg_bank_count(stored), chr_bank_count(stored)));
        if (complete) check_read_back(layout, stored, file);
    }
    // Any bytes at all, read as a FAM file.
    const fam_contents any = read_fam(file);
    if (any.layout != fam_layout::none) check(!any.prg_banks.empty());
    for (const pasofami_part part : {pasofami_part::prm, pasofami_part::prg, pasofami_part::chr}) {
        checking_sink sink(file, counted_length(stored));
        const write_status r = write_pasofami_part(part, stored, sink);
        if (part == pasofami_part::prm) {
            check(r == write_status::ok && sink.size == prm_size);
            continue;
        }
        const std::uint32_t expected = part == pasofami_part::prg ? prg_size(stored) : chr_size(stored);
        check(r == write_status::ok || (!complete && r == write_status::source_short));
        if (r == write_status::ok) check(sink.size == expected);
    }
    return 0;
}
