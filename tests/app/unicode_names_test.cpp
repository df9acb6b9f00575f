// Names typed in another case than the file's, in scripts beyond ASCII, through the real binary:
// found at the prompt and by the subcommands by Unicode simple case folding; the shown name and
// every new output's name upper-cased in ASCII letters only, other letters kept as they are.

#include <gtest/gtest.h>

#include <string>

#include "support/fam_expected.hpp"
#include "support/fixtures.hpp"
#include "support/keys.hpp"
#include "support/program.hpp"
#include "support/program_test.hpp"

namespace tolvane::testing {
namespace {

const image_shape small{2, 1, 0x00, 0, ""};

class UnicodeNames : public program_test {};

TEST_F(UnicodeNames, ThePromptFindsANameTypedInAnotherCase) {
    const struct {
        std::string file;
        std::string typed;
        std::string shown;
        std::string output;
    } cases[] = {
        {"Pok\u00e9mon Caf\u00e9 (F).nes", "POK\u00c9MON CAF\u00c9 (F).NES", "POK\u00c9MON CAF\u00c9 (F).NES",
         "POK\u00c9MON CAF\u00c9 (F).FAM"},
        {"Pok\u00e9mon Caf\u00e9 (F).nes", "pok\u00e9mon caf\u00e9 (f).nes", "POK\u00e9MON CAF\u00e9 (F).NES",
         "POK\u00e9MON CAF\u00e9 (F).FAM"},
        {"\u039f\u03b4\u03cd\u03c3\u03c3\u03b5\u03b9\u03b1.nes", "\u039f\u0394\u038e\u03a3\u03a3\u0395\u0399\u0391.NES",
         "\u039f\u0394\u038e\u03a3\u03a3\u0395\u0399\u0391.NES", "\u039f\u0394\u038e\u03a3\u03a3\u0395\u0399\u0391.FAM"},
        {"\u0414\u0435\u043d\u0434\u0438.nes", "\u0434\u0435\u043d\u0434\u0438.nes", "\u0434\u0435\u043d\u0434\u0438.NES",
         "\u0434\u0435\u043d\u0434\u0438.FAM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        temp_dir folder;
        const bytes data = make_image(small);
        write_file(folder.file(c.file), data);
        run_options o;
        o.cwd = folder.path();
        o.env["LANG"] = "C.UTF-8";
        const run_result r = run_program(c.typed + "\n" + fkey(8) + "\n" + fkey(9), o);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find("\tFilename:\t" + c.shown + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("File has been converted!"), std::string::npos) << r.out;
        ASSERT_TRUE(file_exists(folder.file(c.output))) << "the output keeps the letters beyond ASCII as typed";
        EXPECT_EQ(read_file(folder.file(c.output)), expected_fam(1, small));
        EXPECT_EQ(read_file(folder.file(c.file)), data);
    }
}

TEST_F(UnicodeNames, SubcommandsFindNamesAndOldOutputsInAnyCase) {
    image("Pok\u00e9mon Caf\u00e9 (F).nes", small);
    write_file(dir.file("Pok\u00e9mon Caf\u00e9 (F).FAM"), {'o', 'l', 'd'});
    run_options o = options();
    o.args = {"fam", "POK\u00c9MON CAF\u00c9 (F).NES"};
    const run_result r = run_program("", o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "POK\u00c9MON CAF\u00c9 (F).NES -> Pok\u00e9mon Caf\u00e9 (F).FAM (not kept: horizontal mirroring)\n");
    EXPECT_EQ(read("Pok\u00e9mon Caf\u00e9 (F).FAM"), expected_fam(1, small)) << "the old output, in its spelling";
    EXPECT_FALSE(exists("POK\u00c9MON CAF\u00c9 (F).FAM"));

    // ß is its own simple folding: STRASSE is not straße, which is refused as missing.
    image("stra\u00dfe.nes", small);
    o.args = {"fam", "STRASSE.NES"};
    const run_result missing = run_program("", o);
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("STRASSE.NES"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace tolvane::testing
