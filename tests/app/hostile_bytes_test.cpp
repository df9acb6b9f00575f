// Bytes from outside that a terminal would act on, through a pipe (a terminal often reads it:
// `tolvane | cat`, `2>&1 | less -R`): in names on standard error, in the header's bytes on the
// screen, in raw C1 bytes of a name in the info table; and names that are not UTF-8 in JSON,
// which must still give back every byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/collection.hpp"
#include "support/keys.hpp"
#include "support/screens.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// What a terminal acts on: ESC, the other C0 controls but NUL (which it ignores), DEL and the
// C1 bytes; but for the newlines, tabs and form feeds (a clear, through a pipe) of the program's
// own screens.
bool drives_a_terminal(unsigned char c) {
    if (c == '\n' || c == '\t' || c == '\f') return false;
    return (c >= 0x01 && c < 0x20) || (c >= 0x7F && c <= 0x9F);
}

std::string bytes_driving_a_terminal(const std::string& text) {
    std::string found;
    for (const char c : text) {
        if (drives_a_terminal(static_cast<unsigned char>(c))) found += c;
    }
    return found;
}

class HostileBytes : public Collection {
protected:
    run_result run_with_input(const std::string& input) const {
        run_options o;
        o.cwd = dir.path();
        return run_program(input, o);
    }
};

TEST_F(HostileBytes, NamesOnStandardErrorCannotDriveATerminalAtTheEndOfAPipe) {
    file("\x1b]2;EVIL\x07.nes", {'n', 'o'});
    file("C1\x9b" "31m.nes", {'n', 'o'});
    file("caf\xe9.nes", {'n', 'o'});  // Latin-1: no control byte, it goes out as it is
    const std::vector<std::string> names = {"\x1b]2;EVIL\x07.nes", "C1\x9b" "31m.nes", "caf\xe9.nes"};
    const std::vector<std::string> commands[] = {{"info"}, {"fam"}, {"pasofami"}, {"set", "--battery", "on"}};
    for (std::vector<std::string> args : commands) {
        SCOPED_TRACE(args[0]);
        args.insert(args.end(), names.begin(), names.end());
        const run_result r = run(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(bytes_driving_a_terminal(r.err), "") << r.err;
        const std::vector<std::string> lines = lines_of(r.err);
        ASSERT_EQ(lines.size(), 4u) << r.err;
        EXPECT_TRUE(lines[0].starts_with("tolvane: ?]2;EVIL?.nes: ")) << lines[0];
        EXPECT_TRUE(lines[1].starts_with("tolvane: C1?31m.nes: ")) << lines[1];
        EXPECT_TRUE(lines[2].starts_with("tolvane: caf\xe9.nes: ")) << lines[2];
        EXPECT_TRUE(lines[3].starts_with(args[0] + ": ")) << "the run's summary: " << lines[3];
    }
}

// What is said of the database names its path and quotes its values: masked as names are.
TEST_F(HostileBytes, DatabaseMessagesCannotDriveATerminalAtTheEndOfAPipe) {
    file("\x1b]2;EVIL\x07.xml", {'<', 'n', 'e', 's', '2', '0', 'd', 'b', '>'});
    image("GAME.NES", {1, 1, 0, 0, ""});
    for (const char* db : {"\x1b]2;EVIL\x07.xml", "\x1b]2;GONE\x07.xml"}) {
        SCOPED_TRACE(db);
        const run_result r = run({"check", "--db", db, "GAME.NES"});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(bytes_driving_a_terminal(r.err), "") << r.err;
        EXPECT_NE(r.err.find("?]2;"), std::string::npos) << r.err;
    }
}

// The utility tag shows the header's bytes as they are through a pipe, but for those a terminal
// acts on. Each of these tags reaches bytes 12 to 15, so the header is dirty and the screen shows
// bytes 7 to 15 as they stand: byte 7's 0 first.
TEST_F(HostileBytes, HeaderBytesCannotDriveATerminalAtTheEndOfAPipe) {
    const struct {
        const char* what;
        std::string tag;
        std::string shown;
    } cases[] = {
        {"an OSC title sequence", "\x1b]2;PWN\x07", std::string("\"\0?]2;PWN?\"", 11)},
        {"C1 bytes and DEL", "\x9b" "2J\x85\x7f", std::string("\"\0?2J??\0\0\0\"", 11)},
        {"bytes from 0xA0 up and NUL stay", std::string("\xa0\xe9\xff\0A", 5),
         std::string("\"\0\xa0\xe9\xff\0A\0\0\0\"", 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        image("EVIL.NES", {1, 1, 0, 0, c.tag});
        const run_result r = run_with_input("EVIL.NES\n" + fkey(9));
        EXPECT_EQ(r.exit_code, 0);
        const std::vector<std::string> s = screens(r.out);
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(field(s[1], "Utility tag"), c.shown);
        EXPECT_EQ(bytes_driving_a_terminal(r.out), "") << "nowhere on any screen";
    }
}

// A raw 0x9B is CSI to a terminal that reads 8-bit controls, as the listing and the info table
// show it through a pipe.
TEST_F(HostileBytes, ARawC1ByteOfANameShowsAsAQuestionMarkThroughAPipe) {
    image("Y\x9b" "31mC1.nes", {1, 1, 0, 0, ""});
    image("Z\x9d" "2;C1\x9c.nes", {1, 1, 0, 0, ""});
    const run_result table = run({"info", "."});
    EXPECT_EQ(table.exit_code, 0) << table.err;
    EXPECT_NE(table.out.find("\nY?31mC1.nes  "), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\nZ?2;C1?.nes  "), std::string::npos) << table.out;
    EXPECT_EQ(bytes_driving_a_terminal(table.out), "");

    const run_result listing = run_with_input("\n\nq\n");
    EXPECT_NE(listing.out.find("\nY?31mC1.nes  "), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("\nZ?2;C1?.nes  "), std::string::npos) << listing.out;
    EXPECT_EQ(bytes_driving_a_terminal(listing.out), "");
}

// Python's base64 decoding of text, as bytes.
std::string decoded_base64(const std::string& text) {
    return command_output({"python3", "-c", "import base64, sys; sys.stdout.buffer.write(base64.b64decode(sys.argv[1]))",
                           text});
}

// Two names that differ only in a byte that is not UTF-8 get records that tell them apart, and
// each gives back the exact bytes to open the file by.
TEST_F(HostileBytes, JsonGivesBackEveryByteOfANameThatIsNotUtf8) {
    image("d\xff.nes", {1, 1, 0, 0, ""});
    image("d\xfe.nes", {2, 1, 0, 0, ""});
    image("d\xc3\xa9.nes", {1, 0, 0, 0, ""});  // é in UTF-8
    file("x\xff.nes", {'n', 'o'});
    const run_result r = run({"info", "--json", "."});
    EXPECT_EQ(r.exit_code, 1) << "x\\xff.nes is not an image";
    std::map<std::string, json> by_bytes;
    for (const std::string& line : lines_of(r.out)) {
        const json record = json::parse(line);
        EXPECT_EQ(record.size(), 35u) << "every record has every field: " << line;
        ASSERT_TRUE(record.contains("path_bytes")) << line;
        const std::string path = record["path"];
        if (record["path_bytes"].is_null()) {
            by_bytes[path] = record;
            continue;
        }
        EXPECT_NE(path.find("\xef\xbf\xbd"), std::string::npos) << "path keeps U+FFFD for the byte";
        by_bytes[decoded_base64(record["path_bytes"])] = record;
    }
    ASSERT_EQ(by_bytes.size(), 4u) << r.out;
    EXPECT_EQ(by_bytes.at("./d\xff.nes")["prg_size"], 16384);
    EXPECT_EQ(by_bytes.at("./d\xfe.nes")["prg_size"], 32768);
    EXPECT_EQ(by_bytes.at("./d\xc3\xa9.nes")["path"], "./d\xc3\xa9.nes") << "UTF-8 names as they are";
    EXPECT_EQ(by_bytes.at("./x\xff.nes")["verdicts"], json::array({"not an iNES image"}));
    // The bytes of each record open its file.
    for (const auto& [path, record] : by_bytes) {
        EXPECT_EQ(read_file(dir.path() + path.substr(1)).size(), record["size"]) << record;
    }
    EXPECT_EQ(r.out.find('\xff'), std::string::npos) << "the lines stay ASCII";
}

}  // namespace
}  // namespace tolvane::testing
