/*
 * Exercises a typed key-value store kept in a JSON file: what survives a save and a fresh open,
 * what is refused, and what becomes of data the store cannot use. The usual path is Open, a few
 * Set calls and Save, after which a second store opens the same path or the test reads the file's
 * text itself. The fixture supplies the path and silences the log. Log counters outlive a single
 * test, so they are compared with a count taken just before the step under test. Two parameterised
 * suites feed in whole files that must be rejected and single values that must not spoil their
 * neighbours.
 */
#include "engine/io/StoredSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "TempDir.h"
#include "engine/core/Log.h"

using engine::Log;
using engine::LogLevel;
using engine::StoredSettings;
namespace fs = std::filesystem;

namespace {

// Reads in binary mode so the exact bytes can be compared. A file that cannot be opened gives an
// empty string, the same as an empty file, so callers that care check existence separately.
std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::string& file, const std::string& text) {
    // An output stream does not create folders, so the parent has to exist before the file is
    // opened.
    fs::create_directories(fs::path(file).parent_path());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a store opens it. Earlier content is truncated.
    std::ofstream(file, std::ios::binary) << text;
}

// Matches only the last path component and does not descend into subfolders. The order is whatever
// the file system gives, and a missing folder throws.
std::vector<fs::path> Listing(const fs::path& dir, const std::string& contains) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().find(contains) != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

// Comparing bits instead of values tells 0.0f from -0.0f, which compare equal with == although
// their sign bits differ. The memcpy avoids the undefined behaviour of a pointer cast.
std::uint32_t Bits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

/// Sets an environment variable for the scope, restoring the old value.
class EnvVar {
public:
    // A null value unsets the variable, which lets a test cover "not set" as well as "set to
    // nothing".
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string, because the pointer from getenv may stop being
        // valid once setenv changes the variable.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // Two of these in one scope are undone in reverse order of declaration, so nesting them on the
    // same variable would also restore correctly.
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* name_;
    // No value means the variable was unset before, which the destructor restores differently from
    // a variable that held an empty string.
    std::optional<std::string> old_;
};

// Shared by the plain tests and both parameterised suites. The log level is process-wide, so it is
// saved before being switched off and put back afterwards for tests that run later.
class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldLevel_ = Log::Level();
        Log::SetLevel(LogLevel::Off);
        // The file sits one folder below the temporary directory, so a test can remove that whole
        // folder without touching other files in the directory.
        file_ = dir_ / "store/settings.json";
    }
    void TearDown() override { Log::SetLevel(oldLevel_); }

    /// A second store reading the file as the next launch would.
    StoredSettings Reopen() {
        // EXPECT is used because GoogleTest's ASSERT macros need a function returning void. A
        // failed open is recorded and the test carries on with the returned store.
        StoredSettings next;
        EXPECT_TRUE(next.Open(file_));
        return next;
    }

    TempDir dir_;
    std::string file_;
    LogLevel oldLevel_ = LogLevel::Info;
};

TEST_F(StoredSettingsTest, EachTypeSurvivesSaveAndReopen) {
    const std::vector<int> ints = {0, 1, -1, 57, INT_MAX, INT_MIN};
    // Covers the awkward ends of the range: negative zero, the largest and smallest normal values,
    // and the smallest denormal, FLT_TRUE_MIN, which is lost if subnormals are flushed to zero.
    const std::vector<float> floats = {0.0f, -0.0f, 0.1f, 2.0f, -3.5f, 1e-7f, 1e20f, 123456789.0f,
                                       FLT_MAX, FLT_MIN, FLT_TRUE_MIN, -FLT_MAX};
    // These need escaping or careful length handling: quotes, backslashes, control characters,
    // multi-byte UTF-8. The last string passes its length, 3 + 1 + 6 = 10, since the constructor
    // would otherwise stop at the embedded NUL.
    const std::vector<std::string> strings = {"", "plain", "{\"keys\":[\"Money\"],\"values\":[57]}",
                                              "quote \" backslash \\ newline \n tab \t", "\x01\x1f",
                                              "ünïcødé ✓ 木", std::string("nul\0inside", 10)};
    StoredSettings store;
    ASSERT_TRUE(store.Open(file_));
    for (size_t i = 0; i < ints.size(); ++i) store.SetInt("int" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) store.SetFloat("float" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < strings.size(); ++i) store.SetString("string" + std::to_string(i), strings[i]);
    store.SetString("key with \"odd\" ✓ chars", "v");
    EXPECT_TRUE(store.dirty());
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(store.dirty());

    StoredSettings next = Reopen();
    // The fallback 12345 is not among the stored values, so a lost key cannot pass for a correct
    // one.
    for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(next.GetInt("int" + std::to_string(i), 12345), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) {
        EXPECT_EQ(Bits(next.GetFloat("float" + std::to_string(i), 12345.0f)), Bits(floats[i])) << floats[i];
    }
    for (size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(next.GetString("string" + std::to_string(i), "?"), strings[i]);
    EXPECT_EQ(next.GetString("key with \"odd\" ✓ chars"), "v");
    // Loading values must not count as changing them.
    EXPECT_FALSE(next.dirty());
}

// Random bit patterns, not random values, spread the samples over all exponents instead of
// crowding them into one range. The fixed seed gives the same sequence on each run.
TEST_F(StoredSettingsTest, EveryFloatReadsBackBitForBit) {
    std::mt19937 rng(7);
    std::vector<float> floats;
    while (floats.size() < 5000) {
        std::uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // NaN and the infinities are left out because SetFloat refuses them; the loop keeps
        // drawing until it has 5000 finite values.
        if (std::isfinite(f)) floats.push_back(f);
    }
    StoredSettings store;
    ASSERT_TRUE(store.Open(file_));
    for (size_t i = 0; i < floats.size(); ++i) store.SetFloat(std::to_string(i), floats[i]);
    ASSERT_TRUE(store.Save());
    StoredSettings next = Reopen();
    for (size_t i = 0; i < floats.size(); ++i) {
        ASSERT_EQ(Bits(next.GetFloat(std::to_string(i))), Bits(floats[i])) << floats[i];
    }
}

// Pins the exact bytes of the file, since the type of a number is carried only by how it is
// written.
TEST_F(StoredSettingsTest, FileIsAFlatObjectWithFloatsAlwaysWrittenAsFloats) {
    StoredSettings store;
    ASSERT_TRUE(store.Open(file_));
    store.SetInt("Level", 2);
    store.SetFloat("whole", 2.0f);
    store.SetFloat("big", 1e20f);
    store.SetFloat("tenth", 0.1f);
    store.SetString("name", "2.0");
    ASSERT_TRUE(store.Save());

    const std::string text = ReadText(file_);
    // Keys come out in byte order, so the capital in "Level" puts it before "big". The whole
    // number 2.0f is written as 2.0; written as 2 it would come back as an int and GetFloat would
    // return its default.
    EXPECT_EQ(text, "{\n  \"Level\": 2,\n  \"big\": 1e+20,\n  \"name\": \"2.0\",\n  \"tenth\": 0.1,\n"
                    "  \"whole\": 2.0\n}\n");
    nlohmann::json doc = nlohmann::json::parse(text);
    ASSERT_TRUE(doc.is_object());
    EXPECT_TRUE(doc["Level"].is_number_integer());
    for (const char* key : {"whole", "big", "tenth"}) EXPECT_TRUE(doc[key].is_number_float()) << key;
    EXPECT_TRUE(doc["name"].is_string());
}

// There is no conversion between types in either direction: 2 answers only GetInt, 2.0 only
// GetFloat, and "7" only GetString. A mismatch gives the caller's default, just like an absent
// key.
TEST_F(StoredSettingsTest, ValueOfAnotherTypeReadsAsTheDefault) {
    WriteText(file_, R"({"i": 2, "f": 2.0, "e": 1e3, "neg": -4, "s": "7"})");
    StoredSettings store;
    ASSERT_TRUE(store.Open(file_));
    EXPECT_EQ(store.GetInt("i", -1), 2);
    EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("i", "d"), "d");
    EXPECT_EQ(store.GetFloat("f", -1.0f), 2.0f);
    EXPECT_EQ(store.GetInt("f", -1), -1);
    // An exponent alone makes a number a float, even without a decimal point.
    EXPECT_EQ(store.GetFloat("e", -1.0f), 1000.0f);
    EXPECT_EQ(store.GetInt("neg", 0), -4);
    EXPECT_EQ(store.GetString("s", "d"), "7");
    EXPECT_EQ(store.GetInt("s", -1), -1);
    EXPECT_EQ(store.GetInt("absent", 9), 9);
    EXPECT_TRUE(store.Has("f"));

    // Overwriting with another type replaces the value, it does not keep both.
    store.SetString("i", "now text");
    EXPECT_EQ(store.GetInt("i", -1), -1);
    EXPECT_EQ(store.GetString("i"), "now text");
}

TEST_F(StoredSettingsTest, HasDeleteAndDeleteAllPersist) {
    StoredSettings store;
    ASSERT_TRUE(store.Open(file_));
    EXPECT_FALSE(store.Has("a"));
    store.SetInt("a", 1);
    store.SetString("b", "x");
    store.SetFloat("c", 0.5f);
    EXPECT_TRUE(store.Has("a"));
    ASSERT_TRUE(store.Save());

    // The store was saved just above, so deleting a key it does not hold must leave it clean and
    // cause no needless write.
    store.Delete("absent");
    EXPECT_FALSE(store.dirty());
    store.Delete("a");
    EXPECT_FALSE(store.Has("a"));
    EXPECT_EQ(store.GetInt("a", 5), 5);
    EXPECT_TRUE(store.dirty());
    ASSERT_TRUE(store.Save());
    {
        StoredSettings next = Reopen();
        EXPECT_FALSE(next.Has("a"));
        EXPECT_TRUE(next.Has("b"));
        EXPECT_TRUE(next.Has("c"));
    }
    store.DeleteAll();
    EXPECT_FALSE(store.Has("b"));
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(Reopen().Has("b"));
    // Emptying the store leaves an empty JSON object, not an empty file, which Open would reject
    // as damaged.
    EXPECT_EQ(nlohmann::json::parse(ReadText(file_)), nlohmann::json::object());
}

// JSON has no way to write NaN or infinity. The setter therefore drops such a value with one
// warning, and the key keeps what it held: x stays 1.5 and y is never created.
TEST_F(StoredSettingsTest, NonFiniteFloatIsRefusedSoTheFileStaysReadable) {
    StoredSettings store;
    ASSERT_TRUE(store.Open(file_));
    store.SetFloat("x", 1.5f);
    const int warnings = Log::WarningCount();
    store.SetFloat("x", NAN);
    store.SetFloat("y", INFINITY);
    EXPECT_EQ(Log::WarningCount(), warnings + 2);
    EXPECT_EQ(store.GetFloat("x"), 1.5f);
    EXPECT_FALSE(store.Has("y"));
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Reopen().GetFloat("x"), 1.5f);
}

TEST_F(StoredSettingsTest, MissingFileStartsEmptyAndSaveCreatesItsFolder) {
    const std::string deep = dir_ / "a/b/c/settings.json";
    StoredSettings store;
    // A missing file counts as success with no values, and opening alone must not create anything
    // on disk.
    EXPECT_TRUE(store.Open(deep));
    EXPECT_FALSE(store.Has("Level"));
    EXPECT_FALSE(fs::exists(deep));
    store.SetInt("Level", 3);
    ASSERT_TRUE(store.Save());
    EXPECT_TRUE(fs::exists(deep));
    EXPECT_TRUE(Listing(dir_ / "a/b/c", ".tmp").empty()) << "temporary file left behind";
    StoredSettings next;
    ASSERT_TRUE(next.Open(deep));
    EXPECT_EQ(next.GetInt("Level"), 3);
}

// Two stores save alternately to different folders, and one folder vanishes after each round. This
// would expose any state about the target folder carried over from one save to the next.
TEST_F(StoredSettingsTest, SavesToTwoFilesInTurnEachLandInTheirOwnEvenWhenAFolderGoesAway) {
    const std::string other = dir_ / "other/settings.json";
    StoredSettings a, b;
    ASSERT_TRUE(a.Open(file_));
    ASSERT_TRUE(b.Open(other));
    for (int round = 1; round <= 3; ++round) {
        a.SetInt("Level", round);
        // The offset keeps the two files apart: in round 2 one holds 2 and the other 12, so a save
        // landing in the wrong file shows up.
        b.SetInt("Level", 10 + round);
        ASSERT_TRUE(a.Save());
        ASSERT_TRUE(b.Save());
        ASSERT_TRUE(a.Save());  // the same file twice running, too
        EXPECT_EQ(Reopen().GetInt("Level"), round);
        StoredSettings readB;
        ASSERT_TRUE(readB.Open(other));
        EXPECT_EQ(readB.GetInt("Level"), 10 + round);
        // A folder removed behind the game's back is made again by the next save.
        fs::remove_all(fs::path(file_).parent_path());
    }
}

TEST_F(StoredSettingsTest, LeftoverTemporaryFileOfACrashIsHarmless) {
    WriteText(file_, R"({"Level": 4})");
    // Half a JSON document under the temporary name stands for a save cut short. Open must read
    // only the real file, and the next save must get past the leftover and leave none behind.
    WriteText(file_ + ".tmp", R"({"Lev)");
    StoredSettings store;
    ASSERT_TRUE(store.Open(file_));
    EXPECT_EQ(store.GetInt("Level"), 4);
    store.SetInt("Level", 5);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Reopen().GetInt("Level"), 5);
    EXPECT_FALSE(fs::exists(file_ + ".tmp"));
}

// One file that Open must reject as a whole, with a fragment of the message that it should give.
struct DamageCase {
    const char* name;
    std::string text;
    std::string reported;  // part of the error line besides the path
};
// GoogleTest finds this by argument-dependent lookup and shows the case name on failure, instead
// of dumping the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class StoredSettingsDamageTest : public StoredSettingsTest, public ::testing::WithParamInterface<DamageCase> {};

// Follows a rejected file through its whole course: Open fails, the original bytes move to a new
// name beside it, the store starts empty, and a later save writes a good file without touching the
// copy.
TEST_P(StoredSettingsDamageTest, DamagedFileIsKeptAsideReportedAndReplacedByTheNextSave) {
    const DamageCase& c = GetParam();
    WriteText(file_, c.text);
    const int errors = Log::ErrorCount();

    StoredSettings store;
    const engine::Result<void> opened = store.Open(file_);
    ASSERT_FALSE(opened);
    // The caller hears the same as the log: which file, and what in it was wrong.
    EXPECT_EQ(opened.error().file, file_);
    EXPECT_NE(opened.error().Text().find(c.reported), std::string::npos) << opened.Message();
    EXPECT_FALSE(store.Has("Level"));
    EXPECT_EQ(store.GetInt("Level", 1), 1);

    // Exactly one error is expected, so the problem is not logged again at several levels.
    EXPECT_EQ(Log::ErrorCount(), errors + 1);
    const std::string problem = Log::LastProblem();
    EXPECT_NE(problem.find(file_), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.reported), std::string::npos) << problem;

    EXPECT_FALSE(fs::exists(file_));
    auto aside = Listing(fs::path(file_).parent_path(), "settings.json.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0].string()), c.text);
    // The log line names the copy as well, so someone reading it can find the old data.
    EXPECT_NE(problem.find(aside[0].string()), std::string::npos) << problem;

    store.SetInt("Level", 2);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Reopen().GetInt("Level"), 2);
    EXPECT_EQ(ReadText(aside[0].string()), c.text);
}

// Positions are line and column, counted from 1. In "Truncated" the second line has ten
// characters, so the input ends at column 11. 1e309 is valid syntax but exceeds the largest
// double, about 1.8e308. The nested case checks that 50000 levels end in an error.
INSTANTIATE_TEST_SUITE_P(
    Files, StoredSettingsDamageTest,
    ::testing::Values(
        DamageCase{"Garbage", "garbage", "settings.json:1:1: malformed JSON: syntax error"},
        DamageCase{"Truncated", "{\"Level\": 3,\n \"Audio\": ", "settings.json:2:11: malformed JSON: syntax error"},
        DamageCase{"TrailingJunk", "{\"Level\": 3}\n\n  x", "settings.json:3:3: malformed JSON: syntax error"},
        DamageCase{"Empty", "", "settings.json:1:1:"},
        DamageCase{"Array", "[1, 2]", "array"},
        DamageCase{"Number", "42", "number"},
        DamageCase{"NumberBeyondADouble", "{\"Level\": 3,\n \"Audio\": 1e309}", "settings.json:2:11: malformed JSON: number 1e309 is out of range"},
        DamageCase{"NestedTooDeep", std::string(50000, '[') + std::string(50000, ']'), "nested deeper than"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A valid JSON value that the store has no type for, or that does not fit its int or float.
struct OddValueCase {
    const char* name;
    std::string value;  // JSON text stored under "Audio"
};
void PrintTo(const OddValueCase& c, std::ostream* os) { *os << c.name; }

class StoredSettingsOddValueTest : public StoredSettingsTest, public ::testing::WithParamInterface<OddValueCase> {};

// Unlike damage, one odd value does not fail Open or move the file. The key acts as absent, with
// one warning, yet its value is kept and written back until someone sets that key.
TEST_P(StoredSettingsOddValueTest, OnlyTheOddKeyFallsBackAndItsValueStaysUntilSet) {
    const OddValueCase& c = GetParam();
    // "data_center" is a string that itself contains JSON. It must come back as plain text with
    // its escapes removed and not be parsed further.
    const std::string text = R"({"Level": 7, "data_center": "{\"keys\":[\"Money\"],\"values\":[250]}", "Audio": )" +
                             c.value + "}";
    WriteText(file_, text);
    const int warnings = Log::WarningCount();

    StoredSettings store;
    EXPECT_TRUE(store.Open(file_));
    EXPECT_EQ(store.GetInt("Level"), 7);
    EXPECT_EQ(store.GetString("data_center"), R"({"keys":["Money"],"values":[250]})");
    EXPECT_EQ(store.GetInt("Audio", 1), 1);
    EXPECT_FALSE(store.Has("Audio"));
    EXPECT_EQ(Log::WarningCount(), warnings + 1);
    EXPECT_NE(Log::LastProblem().find(file_), std::string::npos) << Log::LastProblem();
    EXPECT_NE(Log::LastProblem().find("\"Audio\""), std::string::npos) << Log::LastProblem();
    EXPECT_TRUE(Listing(fs::path(file_).parent_path(), ".damaged").empty());

    // Saving other keys writes the odd value back as it was read.
    store.SetInt("Level", 8);
    ASSERT_TRUE(store.Save());
    const auto saved = nlohmann::json::parse(ReadText(file_));
    // Compares parsed values, so the store may change the layout but not the content.
    EXPECT_EQ(saved["Audio"], nlohmann::json::parse(c.value));
    EXPECT_EQ(saved["Level"], 8);

    store.SetInt("Audio", 0);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Reopen().GetInt("Audio", 1), 0);
}

// The integers lie just outside a 32-bit int. Cut down to 32 bits, 4294967296 would become 0,
// which the expected default of 1 would reveal. 1e300 fits a double but not a float, so only this
// key is affected, whereas 1e309 condemns the whole file.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredSettingsOddValueTest,
    ::testing::Values(OddValueCase{"Boolean", "true"}, OddValueCase{"Null", "null"},
                      OddValueCase{"Object", R"({"n": [1, 2]})"}, OddValueCase{"IntBeyondInt", "4294967296"},
                      OddValueCase{"NegativeBeyondInt", "-2147483649"}, OddValueCase{"FloatBeyondFloat", "1e300"}),
    [](const ::testing::TestParamInfo<OddValueCase>& info) { return std::string(info.param.name); });

// Delete must reach a value that Has would deny. Other odd values stay until they are deleted by
// name or DeleteAll clears them too.
TEST_F(StoredSettingsTest, DeletingAnOddKeyDropsItFromTheFile) {
    WriteText(file_, R"({"Level": 2, "Haptics": [1], "Audio": false})");
    StoredSettings store;
    ASSERT_TRUE(store.Open(file_));
    store.Delete("Haptics");
    ASSERT_TRUE(store.Save());
    const auto saved = nlohmann::json::parse(ReadText(file_));
    EXPECT_FALSE(saved.contains("Haptics"));
    EXPECT_EQ(saved["Audio"], false);
    EXPECT_EQ(saved["Level"], 2);
    store.DeleteAll();
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(nlohmann::json::parse(ReadText(file_)), nlohmann::json::object());
}

TEST_F(StoredSettingsTest, EachDamagedFileGetsItsOwnName) {
    // Each failed Open moves the file away, so the next pass writes a new one at the same path.
    // The opens follow each other closely, so the names must differ even then.
    for (const char* text : {"one", "two", "three"}) {
        WriteText(file_, text);
        StoredSettings store;
        EXPECT_FALSE(store.Open(file_));
    }
    auto aside = Listing(fs::path(file_).parent_path(), ".damaged-");
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> texts;
    for (const auto& p : aside) texts.push_back(ReadText(p.string()));
    // Directory order is unspecified; sorting gives the alphabetical order one, three, two.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "three", "two"}));
}

// A file that cannot be read may still hold good data, so it is neither set aside nor overwritten.
// Changes wait in memory, and Save fails until the file can be read and merged.
TEST_F(StoredSettingsTest, UnreadableFileIsNeverReplacedBlindly) {
    // A folder where the file should be cannot be read, like a file we lack the rights to.
    fs::create_directories(file_);
    StoredSettings store;
    const int errors = Log::ErrorCount();
    EXPECT_FALSE(store.Open(file_));
    EXPECT_GT(Log::ErrorCount(), errors);
    EXPECT_NE(Log::LastProblem().find(file_), std::string::npos);

    store.SetInt("x", 2);
    // The store has never seen this key, yet it must remember the deletion, because the file may
    // turn out to contain it.
    store.Delete("gone");
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(fs::is_directory(file_));

    // Once it reads again, its values join the ones set meanwhile; ours win, our deletes hold.
    fs::remove(file_);
    WriteText(file_, R"({"keep": 1, "x": 1, "gone": 3})");
    // Save reads the file first and lays the pending changes over it: keep 1 comes from the file,
    // x 2 replaces 1, and gone is dropped.
    ASSERT_TRUE(store.Save());
    StoredSettings next = Reopen();
    EXPECT_EQ(next.GetInt("keep"), 1);
    EXPECT_EQ(next.GetInt("x"), 2);
    EXPECT_FALSE(next.Has("gone"));
    EXPECT_TRUE(Listing(fs::path(file_).parent_path(), ".damaged").empty());
}

TEST_F(StoredSettingsTest, DefaultPathFollowsXdgDataHomeThenHome) {
    const std::string xdg = dir_ / "xdg";
    const std::string home = dir_ / "home";
    {
        EnvVar a("XDG_DATA_HOME", xdg.c_str()), b("HOME", home.c_str());
        EXPECT_EQ(StoredSettings::DefaultPath(), xdg + "/timberhold/settings.json");
        StoredSettings store;
        EXPECT_TRUE(store.Open());
        EXPECT_EQ(store.path(), xdg + "/timberhold/settings.json");
        store.SetInt("Level", 7);
        ASSERT_TRUE(store.Save());
        EXPECT_TRUE(fs::exists(xdg + "/timberhold/settings.json"));
    }
    // The cast gives all three list elements the same type, without which the list's type could
    // not be deduced. Null unsets the variable; an empty or relative value is passed over in the
    // same way, in favour of HOME.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        EnvVar a("XDG_DATA_HOME", unusable), b("HOME", home.c_str());
        EXPECT_EQ(StoredSettings::DefaultPath(), home + "/.local/share/timberhold/settings.json");
    }
}

TEST_F(StoredSettingsTest, UnopenedStoreKeepsValuesInMemoryAndWritesNothing) {
    const std::string xdg = dir_ / "xdg";
    EnvVar a("XDG_DATA_HOME", xdg.c_str());
    StoredSettings store;
    store.SetInt("Level", 2);
    EXPECT_EQ(store.GetInt("Level"), 2);
    // With no path there is nothing to write, and Save reports success, not an error.
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(fs::exists(xdg));

    // The process-wide store may hold values from an earlier test, so it is reset first, and again
    // at the end so that nothing leaks into later ones.
    StoredSettings::Get().ResetForTests();
    StoredSettings::Get().SetInt("Level", 3);
    EXPECT_TRUE(StoredSettings::Get().path().empty());
    StoredSettings::Get().ResetForTests();
    EXPECT_FALSE(StoredSettings::Get().Has("Level"));
}

TEST_F(StoredSettingsTest, ReopeningForgetsUnsavedValues) {
    StoredSettings store;
    ASSERT_TRUE(store.Open(file_));
    store.SetInt("saved", 1);
    ASSERT_TRUE(store.Save());
    store.SetInt("unsaved", 1);
    // Opening the same object again replaces what is in memory with the file's content, and the
    // pending change no longer marks it dirty.
    ASSERT_TRUE(store.Open(file_));
    EXPECT_TRUE(store.Has("saved"));
    EXPECT_FALSE(store.Has("unsaved"));
    EXPECT_FALSE(store.dirty());
}

}  // namespace
