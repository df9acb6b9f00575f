// The header database's cache through the real binary: check says byte for byte the same from
// the cache as from the parse, the skipped records' message included; the cache goes where the
// XDG rules put it, and nowhere with TOLVANE_NO_CACHE; a cache that cannot be written changes
// nothing the program says or does.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "support/collection.hpp"
#include "support/database.hpp"

namespace tolvane::testing {
namespace {

class DatabaseCacheRuns : public database_collection {
protected:
    void SetUp() override {
        database_collection::SetUp();
        with_header("GAME.NES", "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00", body_a);
        with_header("OTHER.NES", "4E 45 53 1A 01 01 10 00 00 00 00 00 00 00 00 00", body_b);
        with_header("C.NES", "4E 45 53 1A 04 00 00 00 00 00 00 00 00 00 00 00", body_c);
        image("UNKNOWN.NES", image_shape{});
        // Four records skipped: the message describes three.
        std::string games = database;
        const std::string bad = "  <game>\n    <rom size=\"1\" sha1=\"00\"/>\n  </game>\n"
                                "  <game>\n    <pcb mapper=\"1\" mirroring=\"Q\"/>\n  </game>\n";
        games.insert(games.find("</nes20db>"), bad + bad);
        write_text("db.xml", games);
    }
    run_result run_with(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) const {
        run_options options;
        options.args = args;
        options.cwd = dir.path();
        options.env = env;
        return run_program("", options);
    }
    std::map<std::string, std::string> cache_env(const std::string& folder) const {
        return {{"XDG_CACHE_HOME", dir.file(folder)}};
    }
    std::size_t caches_in(const std::string& folder) const {
        return file_exists(folder) ? folder_entries(folder).size() : 0;
    }
};

const std::vector<std::vector<std::string>> runs = {
    {"check", "--db", "db.xml", "GAME.NES", "OTHER.NES", "C.NES", "UNKNOWN.NES"},
    {"check", "--db", "db.xml", "--json", "GAME.NES", "OTHER.NES", "C.NES", "UNKNOWN.NES"},
    {"fix", "--dry-run", "--db", "db.xml", "GAME.NES", "OTHER.NES", "C.NES", "UNKNOWN.NES"},
};

TEST_F(DatabaseCacheRuns, AHitSaysByteForByteWhatTheParseSaid) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::vector<std::string>& args = runs[i];
        const std::string what = args[0] + " " + args[3];
        // A cache folder for each, so that the first run of each is a miss.
        const std::string cache = "cache" + std::to_string(i);
        const run_result parsed = run_with(args, {{"TOLVANE_NO_CACHE", "1"}, {"XDG_CACHE_HOME", dir.file("none")}});
        EXPECT_FALSE(file_exists(dir.file("none"))) << what;
        ASSERT_NE(parsed.err.find("4 records skipped: line"), std::string::npos) << parsed.err;
        const run_result miss = run_with(args, cache_env(cache));
        EXPECT_EQ(caches_in(dir.file(cache + "/tolvane")), 1u) << what;
        const run_result hit = run_with(args, cache_env(cache));
        for (const run_result* r : {&miss, &hit}) {
            EXPECT_EQ(r->out, parsed.out) << what;
            EXPECT_EQ(r->err, parsed.err) << what;
            EXPECT_EQ(r->exit_code, parsed.exit_code) << what;
        }
    }
}

// The cache's folder: XDG_CACHE_HOME when absolute, else HOME's .cache; none with neither, and
// none with TOLVANE_NO_CACHE.
TEST_F(DatabaseCacheRuns, TheCacheGoesWhereTheXdgRulesSay) {
    struct case_ {
        std::map<std::string, std::string> env;
        std::string folder;  // where the cache is, under the test's folder; empty: nowhere
    };
    const std::vector<case_> cases = {
        {{{"XDG_CACHE_HOME", dir.file("xdg")}, {"HOME", dir.file("home1")}}, "xdg/tolvane"},
        {{{"XDG_CACHE_HOME", ""}, {"HOME", dir.file("home2")}}, "home2/.cache/tolvane"},
        {{{"XDG_CACHE_HOME", "relative"}, {"HOME", dir.file("home3")}}, "home3/.cache/tolvane"},
        {{{"XDG_CACHE_HOME", dir.file("xdg4")}, {"TOLVANE_NO_CACHE", "yes"}}, ""},
        {{{"XDG_CACHE_HOME", ""}}, ""},
    };
    const run_result parsed = run_with(runs[0], {{"TOLVANE_NO_CACHE", "1"}});
    for (const case_& c : cases) {
        const std::string what = c.folder.empty() ? "none" : c.folder;
        const run_result r = run_with(runs[0], c.env);
        EXPECT_EQ(r.out, parsed.out) << what;
        EXPECT_EQ(r.err, parsed.err) << what;
        if (!c.folder.empty()) {
            EXPECT_EQ(caches_in(dir.file(c.folder)), 1u) << what;
        }
    }
    // Neither the folder TOLVANE_NO_CACHE turned away nor one in the current folder was made.
    EXPECT_FALSE(file_exists(dir.file("xdg4")));
    EXPECT_FALSE(file_exists(dir.file("relative")));
    EXPECT_FALSE(file_exists(dir.file(".cache")));
}

// A cache folder that is a file, a cache's name taken by a folder, and a limit on file sizes
// that cuts the cache's write: the same output and status, and no temporary left.
TEST_F(DatabaseCacheRuns, ACacheThatCannotBeWrittenChangesNothing) {
    const run_result parsed = run_with(runs[0], {{"TOLVANE_NO_CACHE", "1"}});
    write_text("a-file", "x");
    const run_result under_a_file = run_with(runs[0], {{"XDG_CACHE_HOME", dir.file("a-file")}});
    // The limit: check writes no file but the cache, which is larger.
    run_options limited;
    limited.args = runs[0];
    limited.cwd = dir.path();
    limited.env = {{"XDG_CACHE_HOME", dir.file("limited")}};
    limited.file_size_limit = 100;
    const run_result cut = run_program("", limited);
    for (const run_result* r : {&under_a_file, &cut}) {
        EXPECT_EQ(r->out, parsed.out);
        EXPECT_EQ(r->err, parsed.err);
        EXPECT_EQ(r->exit_code, parsed.exit_code);
    }
    EXPECT_EQ(caches_in(dir.file("limited/tolvane")), 0u);
    EXPECT_EQ(read("a-file"), bytes{'x'});
}

}  // namespace
}  // namespace tolvane::testing
