// The conversions' one run of checks and writes, driven directly with a presenter that records
// what it is told: every refusal in its order for both kinds, and nothing created before the
// checks have passed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/batch/conversions.hpp"
#include "app/batch/refusals.hpp"
#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;
using testing::image_shape;
namespace fs = std::filesystem;

// What a run told its presenter, one word an event.
class recording_presenter final : public conversion_presenter {
public:
    // The count is taken when the names are announced, before the image is read, so it can be
    // higher than the number of files written in the end.
    void outputs_named(std::span<const file_name> outputs) override {
        events.push_back("named " + std::to_string(outputs.size()));
    }
    // The outcome is recorded as its enum number, so reordering the enumerators would break the
    // expected strings in the cases below.
    void source_failed(const opened_image& source) override {
        events.push_back("source failed " + std::to_string(static_cast<int>(source.outcome)));
    }
    void source_read(const opened_image&) override { events.push_back("read"); }
    void refused(const refusal_details& d) override {
        events.push_back("refused");
        reason = refusal_reason(d);
    }
    // No test here expects this event; it is recorded so that a failed write shows up as a
    // mismatch in the event list.
    void write_failed(std::span<const file_name>, const write_result&) override { events.push_back("write failed"); }
    void converted(std::span<const file_name> written, const opened_image& source,
                   const std::vector<loss>& lost) override {
        events.push_back("converted " + std::to_string(written.size()));
        not_kept = losses_text(lost, source.facts, false);
    }

    // Nothing clears these between runs, so each run needs a presenter of its own. The two texts
    // stay empty unless the matching event arrives.
    std::vector<std::string> events;
    std::string reason;
    std::string not_kept;
};

// Only the shown name is upper-cased. The path keeps its case, as it has to match the file on
// disk.
file_name name_of(const std::string& path) {
    file_name name;
    copy_name(name.shown, path.c_str());
    copy_name(name.path, path.c_str());
    to_upper_ascii(name.shown);
    return name;
}

// Counts the folder's direct entries, the source image included, so 1 after a refusal means that
// nothing was added. The empty braces become a default directory_iterator, which is the end
// iterator.
std::size_t entries(const testing::temp_dir& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
}

// The two flags are separate because one image can be fit for one kind and refused by the other.
// The reason is empty where neither refuses.
struct refusal_case {
    const char* what;
    bytes image;
    bool fam_refused;
    bool pasofami_refused;
    std::string reason;  // the same words for both kinds
};

// Cuts bytes off the end and leaves the header's claim as it was: 16 + 2 * 16384 + 8192 = 40976
// bytes, less 1, gives 40975. The cut must not exceed the image's size, or the unsigned
// subtraction wraps.
bytes truncated(const image_shape& shape, std::size_t by) {
    bytes data = testing::make_image(shape);
    data.resize(data.size() - by);
    return data;
}

bytes with_header(const std::string& header, std::size_t data) {
    bytes image = testing::hex(header);
    testing::append(image, testing::repeat(0x5A, data));
    return image;
}

TEST(ConversionRun, RefusesInOneOrderForBothKindsAndCreatesNothing) {
    // An image with two faults shows which check comes first: trained and without PRG ROM, it must
    // be refused for the trainer.
    const refusal_case cases[] = {
        {"trained", testing::make_image({2, 1, 0x04, 0, ""}), true, true, "the image is a trained ROM"},
        {"no PRG ROM", testing::make_image({0, 1, 0x00, 0, ""}), true, true, "the image has no PRG ROM"},
        {"trained and no PRG: the trainer first", testing::make_image({0, 1, 0x04, 0, ""}), true, true,
         "the image is a trained ROM"},
        {"exponent form", with_header("4E 45 53 1A 3C 00 20 08 00 0F 00 00 00 00 00 00", 32768), true, true,
         "a ROM size is in NES 2.0's exponent form"},
        {"more than 255 banks", with_header("4E 45 53 1A 01 00 20 08 00 01 00 00 00 00 00 00", 257 * 16384), true,
         true, "257 PRG and 0 CHR banks; 255 of each at most"},
        {"no FAM layout: FAM only", testing::make_image({4, 1, 0x20, 0, ""}), true, false,
         "the image fits none of the FAM layouts"},
        {"shorter than claimed", truncated({2, 1, 0, 0, ""}, 1), true, true,
         "the file is short: 40975 of 40976 bytes"},
        {"a fine image", testing::make_image({2, 1, 0, 0, ""}), false, false, ""},
    };
    // The last case is the control: without an image that passes, a run that refused everything
    // would satisfy this loop.
    for (const refusal_case& c : cases) {
        for (const conversion_kind kind : {conversion_kind::fam, conversion_kind::pasofami}) {
            SCOPED_TRACE(::testing::Message() << c.what << (kind == conversion_kind::fam ? ", FAM" : ", Pasofami"));
            // A new folder for each kind, so that files written by one run cannot upset the entry
            // count of the next.
            testing::temp_dir dir;
            testing::write_file(dir.file("GAME.NES"), c.image);
            recording_presenter told;
            const bool refused = kind == conversion_kind::fam ? c.fam_refused : c.pasofami_refused;
            EXPECT_EQ(run_conversion(kind, name_of(dir.file("GAME.NES")), told), !refused);
            // The kind alone decides this count: three names for Pasofami even if the image turns
            // out to have no CHR banks.
            const std::string named = kind == conversion_kind::fam ? "named 1" : "named 3";
            if (refused) {
                // The whole list is compared, so an extra event, such as a write after the
                // refusal, fails too.
                EXPECT_EQ(told.events, (std::vector<std::string>{named, "read", "refused"}));
                EXPECT_EQ(told.reason, c.reason);
                EXPECT_EQ(entries(dir), 1u) << "nothing created";
            } else {
                EXPECT_EQ(told.events.back(), kind == conversion_kind::fam ? "converted 1" : "converted 3");
            }
            EXPECT_EQ(testing::read_file(dir.file("GAME.NES")), c.image) << "the image is never changed";
        }
    }
}

TEST(ConversionRun, EndsInExactlyOneOutcome) {
    testing::temp_dir dir;
    testing::write_file(dir.file("TEXT.NES"), {'h', 'i'});
    fs::create_directory(dir.file("FOLDER.NES"));
    // A valid image, so that reading succeeds and the refusal can only come from the clash of
    // names: the Pasofami set has a .PRG file of its own, which here would overwrite the source.
    testing::write_file(dir.file("SELF.PRG"), testing::make_image({2, 1, 0, 0, ""}));
    const struct {
        const char* name;
        std::vector<std::string> events;
        std::string reason;
    } cases[] = {
        {"MISSING.NES", {"named 3", "source failed 1"}, ""},
        {"FOLDER.NES", {"named 3", "source failed 1"}, ""},
        {"TEXT.NES", {"named 3", "source failed 4"}, ""},
        {"SELF.PRG", {"named 3", "read", "refused"}, "the output " + dir.file("SELF.PRG") + " is the image itself"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recording_presenter told;
        EXPECT_FALSE(run_conversion(conversion_kind::pasofami, name_of(dir.file(c.name)), told));
        EXPECT_EQ(told.events, c.events);
        EXPECT_EQ(told.reason, c.reason);
    }
    // The three are the text file, the folder and SELF.PRG; MISSING.NES was never made.
    EXPECT_EQ(entries(dir), 3u) << "no output made";

    // An output name that cannot be made is refused before the image is even opened.
    const std::string long_name = dir.file(std::string(79 - dir.path().size() - 1, 'A'));
    // The full path is exactly 79 bytes, separator included, so the image's own name fits and only
    // the output's added extension goes over. No such file exists, so opening it first would have
    // given a source failure instead.
    recording_presenter told;
    EXPECT_FALSE(run_conversion(conversion_kind::fam, name_of(long_name), told));
    EXPECT_EQ(told.events, std::vector<std::string>{"refused"});
    EXPECT_EQ(told.reason, "an output name would have more than 79 bytes");
}

TEST(ConversionRun, AnImageWithoutVideoBanksGetsNoChrFile) {
    testing::temp_dir dir;
    testing::write_file(dir.file("GAME.NES"), testing::make_image({8, 0, 0x21, 0, ""}));
    recording_presenter told;
    EXPECT_TRUE(run_conversion(conversion_kind::pasofami, name_of(dir.file("GAME.NES")), told));
    EXPECT_EQ(told.events.back(), "converted 2");
    EXPECT_FALSE(testing::file_exists(dir.file("GAME.CHR")));
    // Mirroring is not among the losses, so the set does keep it; the FAM run below loses the
    // mirroring and keeps the mapper.
    EXPECT_EQ(told.not_kept, "mapper 2") << "a Pasofami set records no mapper";

    recording_presenter fam;
    EXPECT_TRUE(run_conversion(conversion_kind::fam, name_of(dir.file("GAME.NES")), fam));
    EXPECT_EQ(fam.not_kept, "vertical mirroring") << "layout 4 stands for mapper 2; FAM holds no mirroring";
}

}  // namespace
}  // namespace tolvane
