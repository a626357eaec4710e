/*
 * Follows the stored list from the choice of its INI path to the entry that is started. Opening a
 * SettingsFile walks the path once and gives a Reading, from which the count, runs, single entries
 * and whole list are taken, so they all belong to one version of the file. The Reading's judgement
 * can be handed to a later write, which is refused if the path has come to lead to something else.
 * The tests check this against real files, and a watching walker swaps the file right after the
 * first walk to show that versions do not mix.
 */
#include "launchlist/store/SettingsFile.hpp"

#include "launchlist/start/Startup.hpp"
#include "launchlist/store/EntryRules.hpp"
#include "launchlist/store/Error.hpp"
#include "support/ErrorMessage.hpp"
#include "support/ListReads.hpp"
#include "support/MemoryTree.hpp"
#include "support/RecordingLauncher.hpp"
#include "support/SettingsFixture.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"
#include "support/WatchingWalker.hpp"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>

namespace zolt {
namespace {

using testing::ElementsAre;

struct IniNameCase {
    const char* name;
    const char* executable;
    const char* expected;
    bool windows;

    // Names the case in test output instead of dumping its bytes.
    friend void PrintTo(const IniNameCase& c, std::ostream* os) { *os << c.name; }
};

class IniFileNameTest : public testing::TestWithParam<IniNameCase> {};

TEST_P(IniFileNameTest, ReplacesOrAppendsTheExtension) {
    const IniNameCase& c = GetParam();
    const TextRules rules = c.windows ? TextRules::Windows932() : TextRules::Posix();
    EXPECT_EQ(SettingsLocation::IniFileName(c.executable, rules), c.expected);
}

// A dot counts only after the last separator, so "C:\V1.0\A" gets .INI appended. Only the last
// extension goes: "C:A.B.EXE" becomes "C:A.B.INI".
INSTANTIATE_TEST_SUITE_P(
    Table, IniFileNameTest,
    testing::Values(IniNameCase{"windowsExe", "C:\\TOOLS\\A.EXE", "C:\\TOOLS\\A.INI", true},
                    IniNameCase{"windowsNoExtension", "C:\\TOOLS\\A", "C:\\TOOLS\\A.INI", true},
                    IniNameCase{"windowsDotInFolder", "C:\\V1.0\\A", "C:\\V1.0\\A.INI", true},
                    IniNameCase{"windowsDriveRelative", "C:A.B.EXE", "C:A.B.INI", true},
                    // The kanji's second byte 0x5C is no separator: the dot still counts.
                    IniNameCase{"windowsKanjiAfterDot", "C:\\X.\x95\x5C", "C:\\X.INI", true},
                    IniNameCase{"posixNoExtension", "/opt/zolt/zolt", "/opt/zolt/zolt.INI", false},
                    IniNameCase{"posixDotInFolder", "/opt/v1.0/zolt", "/opt/v1.0/zolt.INI", false},
                    IniNameCase{"posixHiddenFolder", "/home/u/.local/bin/zolt",
                                "/home/u/.local/bin/zolt.INI", false},
                    IniNameCase{"posixExtension", "/opt/zolt/zolt.bin", "/opt/zolt/zolt.INI",
                                false}),
    test::CaseName{});

// Windows kept the name in a 255-byte buffer; on Linux a cut name would be
// another file, in another folder.
TEST(IniFileNameTest, OnlyTheWindowsRulesCutTo255Bytes) {
    // The path has 3 + 300 + 4 = 307 bytes, so the cut falls among the a's and no extension is
    // left at all. The expected name is simply the first 255 bytes of the path.
    const std::string windowsPath = "C:\\" + std::string(300, 'a') + ".EXE";
    EXPECT_EQ(SettingsLocation::IniFileName(windowsPath, TextRules::Windows932()),
              windowsPath.substr(0, 255));
    // The folder has 248 bytes, and "/zolt.INI" brings the name to 257. A cut to 255 would leave
    // "/zolt.I" at the end, so these lengths are just enough to show one.
    const std::string folder = "/tmp/x/" + std::string(120, 'a') + "/" + std::string(120, 'b');
    EXPECT_EQ(SettingsLocation::IniFileName(folder + "/zolt", TextRules::Posix()),
              folder + "/zolt.INI");
    EXPECT_EQ(SettingsLocation::IniFileName(folder + "/zolt.bin", TextRules::Posix()),
              folder + "/zolt.INI");
}

// A copy of the program at a path longer than 255 bytes keeps its list in the
// file beside it, and writes nowhere else.
TEST(IniFileNameTest, AProgramAtALongPathUsesTheFileBesideIt) {
    test::TempDir dir;
    // Linux limits a single name to 255 bytes, so the length is spread over two nested folders of
    // 120 each.
    const std::string outer = dir / std::string(120, 'a');
    const std::string folder = outer + "/" + std::string(120, 'b');
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chmod(outer.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const std::string program = folder + "/zolt";
    ASSERT_GT(program.size(), 255U);
    test::WriteBytes(program, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    const std::string beside = folder + "/zolt.INI";
    test::WriteBytes(beside, "[ItemCount]\nCount=1\n[Item]\nFile0=/opt/x\n");
    ASSERT_EQ(::chmod(beside.c_str(), 0644), 0);

    const TextRules rules = TextRules::Posix();
    // No home: nothing but the file beside the program could be chosen.
    const UserFacts user = UserFacts::OfThisProcess();
    SettingsLocation::Chosen chosen =
        SettingsLocation::Choose(program, rules, {std::nullopt, std::nullopt, user}, test::Files());
    ASSERT_EQ(chosen.location.kind, SettingsLocation::Kind::BesideProgram);
    EXPECT_EQ(chosen.location.path, beside);
    // The walk made while choosing is moved into Open, which can then read the list without
    // walking again. It has to be present before it is dereferenced, and chosen.walk is not to be
    // used afterwards.
    ASSERT_TRUE(chosen.walk.has_value());
    const SettingsFile settings(chosen.location, rules, test::Files(), user);
    const SettingsFile::Reading list = settings.Open(std::move(*chosen.walk));
    EXPECT_THAT(list.ReadIni(list.ReadCount()), ElementsAre("/opt/x"));

    settings.WriteIni({"/opt/x", "/opt/y"});
    EXPECT_EQ(test::ReadBytes(beside),
              "[ItemCount]\nCount=2\n[Item]\nFile0=/opt/x\nFile1=/opt/y\n");
    // A path cut off within the b's would name a file in outer, next to the real folder. Listing
    // outer therefore shows a stray write that a look at the intended file would miss.
    std::vector<std::string> besideTheFolder;
    for (const auto& entry : std::filesystem::directory_iterator(outer)) {
        besideTheFolder.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(besideTheFolder, ElementsAre(std::string(120, 'b')));
}

// Hexadecimal digits fill 32 bits and are then taken as signed, so $FFFFFFFF is -1, while
// $100000000 needs a 33rd bit and is refused. Decimal text must fit the signed range: 2147483648
// is refused. A leading zero does not mean octal, so "010" is 10. Blanks are refused here, yet a
// count of " 5 " in a file reads as 5, because the value is trimmed before it is parsed.
TEST(ParseCountTest, ReadsDecimalAndHexadecimal) {
    constexpr std::optional<std::int32_t> kNone;
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases{
        {"0", 0},
        {"2", 2},
        {"-3", -3},
        {"+7", 7},
        {"0x1A", 26},
        {"0X1a", 26},
        {"$1A", 26},
        {"$7fffffff", 2147483647},
        {"$FFFFFFFF", -1},
        {"abc", kNone},
        {"", kNone},
        {"0x", kNone},
        {"$", kNone},
        {"12abc", kNone},
        {" 1", kNone},
        {"2147483647", 2147483647},
        {"2147483648", kNone},
        {"-2147483648", INT32_MIN},
        {"$100000000", kNone},
        {"0x-1", kNone},
        {"+-1", kNone},
        {"010", 10},
        {"1.5", kNone}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(SettingsFile::ParseCount(text), expected) << text;
    }
}

class SettingsFileTest : public testing::Test {
protected:
    // Declaration order matters: path is built from dir and settings from path. Being first, dir
    // is also destroyed last.
    test::TempDir dir;
    std::string path = dir / "zolt.INI";
    SettingsFile settings = test::RealSettings(path);
};

// ReadIni returns as many entries as it is asked for even without a file, so two come back empty.
// That there is no list is told by the count of 0 and by the judgement, not by the entries.
TEST_F(SettingsFileTest, MissingFileReadsCountZeroAndNoEntries) {
    const SettingsFile::Reading list = settings.Open();
    EXPECT_EQ(list.ReadCount(), 0);
    EXPECT_THAT(list.ReadIni(2), ElementsAre("", ""));
    EXPECT_EQ(list.Judgement().what, SettingsFile::Judged::What::NoFile);
}

TEST_F(SettingsFileTest, CountTexts) {
    for (const auto& [text, expected] : std::vector<std::pair<std::string, int>>{
             {"0x1A", 26}, {"$1A", 26}, {"-3", -3}, {" 5 ", 5}, {"\"01\"", 1}}) {
        test::WriteBytes(path, "[ItemCount]\nCount=" + text + "\n");
        EXPECT_EQ(settings.Open().ReadCount(), expected) << text;
    }
}

TEST_F(SettingsFileTest, NegativeOrZeroCountReadsNothing) {
    test::WriteBytes(path, "[Item]\nFile0=a\n");
    const SettingsFile::Reading list = settings.Open();
    EXPECT_TRUE(list.ReadIni(-3).empty());
    EXPECT_TRUE(list.ReadIni(0).empty());
}

TEST_F(SettingsFileTest, MissingKeyRepeatsThePreviousEntryButEmptyValueDoesNot) {
    // File1 is absent and repeats "a". File3 is present but empty, so it gives "", and the absent
    // File4 repeats that empty entry rather than going back to "c".
    test::WriteBytes(path, "[ItemCount]\nCount=5\n[Item]\nFile0=a\nFile2=c\nFile3=\n");
    EXPECT_THAT(test::ReadList(settings), ElementsAre("a", "a", "c", "", ""));
}

TEST_F(SettingsFileTest, KeysMatchByWholeNameIgnoringCase) {
    // "File01" is not File1; the first of two spellings of one key wins.
    test::WriteBytes(path, "[item]\nFILE0=a\nFile01=x\nfile1=b\nFile1=y\nFile2=c\n");
    EXPECT_THAT(settings.Open().ReadIni(3), ElementsAre("a", "b", "c"));
    // A write finds its keys by the same rules as a read: the first spelling of each is changed
    // and keeps its own letters. File2 stays although the new list has two entries, and the
    // missing [ItemCount] goes at the end.
    settings.WriteIni({"p", "q"});
    EXPECT_EQ(test::ReadBytes(path),
              "[item]\nFILE0=p\nFile01=x\nfile1=q\nFile1=y\nFile2=c\n[ItemCount]\nCount=2\n");
}

TEST_F(SettingsFileTest, EntriesAreCutTo255Bytes) {
    test::WriteBytes(path, "[Item]\nFile0=" + std::string(300, 'x') + "\n");
    EXPECT_THAT(settings.Open().ReadIni(1), ElementsAre(std::string(255, 'x')));
}

TEST_F(SettingsFileTest, WriteThenReadRoundTrips) {
    const std::vector<std::string> list{"/usr/bin/a", "/opt/my tools/b", "/usr/bin/a"};
    settings.WriteIni(list);
    EXPECT_EQ(test::ReadBytes(path),
              "[ItemCount]\nCount=3\n[Item]\nFile0=/usr/bin/a\nFile1=/opt/my tools/b\n"
              "File2=/usr/bin/a\n");
    EXPECT_EQ(test::ReadList(settings), list);
}

// Count alone ends the list. The old File2 to File4 stay in the file but lie past the count of 2,
// so they are not read back.
TEST_F(SettingsFileTest, ShorterListLeavesOlderKeysBehind) {
    settings.WriteIni({"a", "b", "c", "d", "e"});
    settings.WriteIni({"x", "y"});
    EXPECT_EQ(test::ReadBytes(path),
              "[ItemCount]\nCount=2\n[Item]\nFile0=x\nFile1=y\nFile2=c\nFile3=d\nFile4=e\n");
    EXPECT_THAT(test::ReadList(settings), ElementsAre("x", "y"));
}

TEST_F(SettingsFileTest, EmptyListWritesCountZeroOnly) {
    settings.WriteIni({});
    EXPECT_EQ(test::ReadBytes(path), "[ItemCount]\nCount=0\n");
}

TEST_F(SettingsFileTest, WriteKeepsForeignLinesCommentsAndCrlf) {
    const std::string original = "; my list\r\n[Item]\r\nFile0=old\r\nNote = keep\r\n\r\n"
                                 "[Mine]\r\nx=1\r\n";
    test::WriteBytes(path, original);
    settings.WriteIni({"new", "two"});
    EXPECT_EQ(test::ReadBytes(path),
              "; my list\r\n[Item]\r\nFile0=new\r\nNote = keep\r\n"
              "File1=two\r\n\r\n[Mine]\r\nx=1\r\n[ItemCount]\r\nCount=2\r\n");
}

TEST_F(SettingsFileTest, RefusedWriteRaisesTheMessageAndKeepsTheOldBytes) {
    const std::string original = "[ItemCount]\nCount=1\n[Item]\nFile0=a\n";
    test::WriteBytes(path, original);
    const auto expectRefused = [&](const std::vector<std::string>& list) {
        EXPECT_EQ(test::ErrorMessage([&] { settings.WriteIni(list); }), path + " に書き込めません");
        EXPECT_EQ(test::ReadBytes(path), original);
    };
    // A line break would turn one entry into a shorter one plus a stray line.
    expectRefused({"b", "/tmp/x\n/tmp/evil"});
    expectRefused({"/tmp/x\r"});
    // The length 8 is given because a plain literal would end at the NUL and leave a harmless
    // "/tmp/x".
    expectRefused({std::string("/tmp/x\0y", 8)});
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    expectRefused({"b", "c"});
}

// Filling in such a list would take over two billion strings, so it is told as runs: "a" covers
// indexes 0 to 4 and "f" all from 5 up to the count. The indexes tried below sit on both sides of
// that border and at the last valid place, INT32_MAX - 1.
TEST_F(SettingsFileTest, HugeCountCostsOnlyTheKeysPresent) {
    test::WriteBytes(path, "[ItemCount]\nCount=2147483647\n[Item]\nFile0=a\nFile5=f\n");
    const SettingsFile::Reading list = settings.Open();
    const std::int32_t count = list.ReadCount();
    ASSERT_EQ(count, INT32_MAX);
    using Run = SettingsFile::Run;
    EXPECT_THAT(list.ReadRuns(count), ElementsAre(Run{0, "a"}, Run{5, "f"}));
    for (const std::int32_t index : {0, 4}) {
        EXPECT_EQ(list.ReadEntry(index), "a") << index;
    }
    for (const std::int32_t index : {5, 6, 1'000'000, INT32_MAX - 1}) {
        EXPECT_EQ(list.ReadEntry(index), "f") << index;
    }
}

// Only a walk of the file's own path is read as the list; any other walk
// handed in is left, and the file walked anew.
TEST_F(SettingsFileTest, AWalkOfAnotherPathIsNotReadAsTheList) {
    test::WriteBytes(path, test::IniWith({"/mine"}));
    const std::string other = dir / "other.INI";
    test::WriteBytes(other, test::IniWith({"/other"}));
    FollowAll follow;
    const SettingsFile::Reading list = settings.Open(test::Files().Read(other, follow));
    EXPECT_THAT(list.ReadIni(list.ReadCount()), ElementsAre("/mine"));
}

// A write says what the name leads to once it has written, so a later write
// over that judgement goes through, and one over an older judgement does not.
TEST_F(SettingsFileTest, AWriteOnlyReplacesWhatItWasHanded) {
    using What = SettingsFile::Judged::What;
    const std::string refused = path + " に書き込めません";
    const SettingsFile::Judged none = settings.Open().Judgement();
    ASSERT_EQ(none.what, What::NoFile);
    // The judgement a write returns equals the one a fresh Open gives, so it can be passed to the
    // next write without reading the file in between.
    const SettingsFile::Judged first = settings.WriteIni({"a"}, none);
    EXPECT_EQ(first.what, What::File);
    EXPECT_EQ(first, settings.Open().Judgement());
    const SettingsFile::Judged second = settings.WriteIni({"b"}, first);
    EXPECT_EQ(second, settings.Open().Judgement());

    // A list where there was none, a list replaced since, no list where there was one.
    EXPECT_EQ(test::ErrorMessage([&] { settings.WriteIni({"c"}, none); }), refused);
    EXPECT_EQ(test::ErrorMessage([&] { settings.WriteIni({"c"}, first); }), refused);
    EXPECT_THAT(test::ReadList(settings), ElementsAre("b"));
    ASSERT_TRUE(std::filesystem::remove(path));
    EXPECT_EQ(test::ErrorMessage([&] { settings.WriteIni({"c"}, second); }), refused);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The list is replaced (a new version renamed over it) or removed right after
// a use's first walk of its path: everything that use reads is the version
// it walked to. A count of one version with an entry of another would start
// a program neither version draws.
struct ReplacedCase {
    const char* name;
    std::vector<std::string> before;
    std::optional<std::vector<std::string>> after; // none: removed

    friend void PrintTo(const ReplacedCase& c, std::ostream* os) { *os << c.name; }
};

class ListReplacedDuringAUseTest : public testing::TestWithParam<ReplacedCase> {
protected:
    ListReplacedDuringAUseTest() {
        test::WriteBytes(path, test::IniWith(GetParam().before));
        walker.after = [this](int walk) {
            // Swapping once is enough, and a second swap would fail in the row without a new list,
            // where there would be nothing left to remove. Later walks simply find the new state.
            if (walk == 1) {
                Replace();
            }
        };
    }

    void Replace() const {
        const ReplacedCase& c = GetParam();
        if (!c.after) {
            ASSERT_TRUE(std::filesystem::remove(path));
            return;
        }
        // The new version is written under another name and renamed into place, so the old file's
        // bytes are never altered. A descriptor opened on the old file still reads the old list,
        // which writing over it in place would spoil.
        test::WriteBytes(path + ".new", test::IniWith(*c.after));
        std::filesystem::rename(path + ".new", path);
    }

    test::TempDir dir;
    std::string path = dir / "zolt.INI";
    test::WatchingWalker walker{test::Files(), path};
    UserFacts user = UserFacts::OfThisProcess();
};

TEST_P(ListReplacedDuringAUseTest, OneReadingReadsOneVersion) {
    const ReplacedCase& c = GetParam();
    const SettingsFile settings(path, TextRules::Posix(), walker, user);
    const SettingsFile::Reading list = settings.Open();
    const std::int32_t count = list.ReadCount();
    ASSERT_EQ(count, static_cast<std::int32_t>(c.before.size()));
    for (std::int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(list.ReadEntry(i), c.before[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(list.ReadIni(count), c.before);
    // This has to be checked before the next use, since ReadList opens the settings anew and adds
    // a walk.
    EXPECT_EQ(walker.Walks(), 1) << "one walk, and the reads walk nothing";
    // The next use reads what is there now, and a write over what this one
    // read is refused: the name leads elsewhere.
    EXPECT_EQ(test::ReadList(settings), c.after.value_or(std::vector<std::string>{}));
    EXPECT_EQ(test::ErrorMessage([&] { settings.WriteIni({"/mine"}, list.Judgement()); }),
              path + " に書き込めません");
}

TEST_P(ListReplacedDuringAUseTest, AStartStartsAnEntryOfTheListItCounted) {
    const ReplacedCase& c = GetParam();
    const TextRules rules = TextRules::Posix();
    // No home: only the file beside the program can be chosen.
    SettingsLocation::Chosen chosen =
        SettingsLocation::Choose(dir / "zolt", rules, {std::nullopt, std::nullopt, user}, walker);
    ASSERT_EQ(chosen.location.kind, SettingsLocation::Kind::BesideProgram);
    // A first run would search this empty tree, never the real root.
    const test::MemoryTree nothing(test::MemoryTree::Style::Posix);
    test::RecordingLauncher launcher;
    // A fixed time keeps whatever depends on the clock the same from run to run. The checks below
    // still take the index from startup instead of assuming one.
    struct : Clock {
        std::uint32_t MillisecondsSinceMidnightUtc() const override { return 7; }
    } clock;
    Startup startup({SettingsFile(chosen.location, rules, walker, user), std::move(chosen.walk),
                     "/", rules, user, nothing, nothing, launcher, clock});
    (void)startup.Create();
    startup.StartDrawn();

    EXPECT_EQ(startup.ListSize(), c.before.size());
    // As a size_t a negative index becomes a huge number and fails this check too, so the lookup
    // in c.before below stays in range.
    ASSERT_LT(static_cast<std::size_t>(startup.ChosenIndex()), c.before.size());
    EXPECT_THAT(launcher.started,
                ElementsAre(c.before[static_cast<std::size_t>(startup.ChosenIndex())]));
    EXPECT_EQ(walker.Walks(), 1) << "the choice's walk is the start's one read";
}

// Old and new entries have different names, so an entry tells which version it came from. In the
// row with a shorter list, the old count of 3 with the new file would read as /new0 three times,
// since missing keys repeat the one before.
INSTANTIATE_TEST_SUITE_P(
    Table, ListReplacedDuringAUseTest,
    testing::Values(ReplacedCase{"byALongerList", {"/old0"}, {{"/new0", "/new1", "/new2"}}},
                    ReplacedCase{"byAShorterList", {"/old0", "/old1", "/old2"}, {{"/new0"}}},
                    ReplacedCase{"byNone", {"/old0", "/old1"}, std::nullopt}),
    test::CaseName{});

struct RunsCase {
    const char* name;
    std::string items; // the lines below [Item]
    std::int32_t count;
    std::vector<SettingsFile::Run> expected;

    friend void PrintTo(const RunsCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsRunsTest : public testing::TestWithParam<RunsCase> {
protected:
    test::TempDir dir;
};

// The runs, the entry read alone and the expanded list must all tell the same
// list: the start draws from the first two, the dialog and the round trip use
// the last.
TEST_P(SettingsRunsTest, RunsEntriesAndListAgree) {
    const RunsCase& c = GetParam();
    const SettingsFile settings = test::RealSettings(dir / "zolt.INI");
    // The count in the file is 9 in all rows and equals none of theirs, so a method that used it
    // in place of its argument would give a wrong length.
    test::WriteBytes(settings.Path(), "[ItemCount]\nCount=9\n[Item]\n" + c.items);
    const SettingsFile::Reading list = settings.Open();
    EXPECT_EQ(list.ReadRuns(c.count), c.expected);

    // Spells the runs out as a plain list: each lasts until the next one's first index, and the
    // last until the count. Runs at 0, 2 and 3 with a count of 6 give "a", "a", "c" and three
    // empty entries.
    std::vector<std::string> expanded;
    for (std::size_t r = 0; r < c.expected.size(); ++r) {
        const std::int32_t end = r + 1 < c.expected.size() ? c.expected[r + 1].first : c.count;
        for (std::int32_t i = c.expected[r].first; i < end; ++i) {
            expanded.push_back(c.expected[r].entry);
        }
    }
    EXPECT_EQ(list.ReadIni(c.count), expanded);
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        EXPECT_EQ(list.ReadEntry(static_cast<std::int32_t>(i)), expanded[i]) << i;
    }
}

using Run = SettingsFile::Run;
// A run starts at each key present, not at each change of value, so File0=a and File1=a stay two
// runs. Indexes stop below the count: with 5, File4 is read and File5 is not. A count above zero
// gives a run at 0 even when File0 is missing, with an empty entry, while a count of 0 gives no
// runs at all.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsRunsTest,
    testing::Values(
        RunsCase{"gapsRepeatTheKeyBefore",
                 "File0=a\nFile2=c\nFile3=\n",
                 6,
                 {{0, "a"}, {2, "c"}, {3, ""}}},
        RunsCase{"missingFile0LeadsWithAnEmptyRun", "File2=c\n", 4, {{0, ""}, {2, "c"}}},
        RunsCase{"noKeysIsOneEmptyRun", "Other=x\n", 3, {{0, ""}}},
        RunsCase{"fileOrderDoesNotMatterFirstOfANameWins",
                 "File3=d\nfile1=b\nFILE3=x\nFile0=a\nFile01=z\nFile1=y\n",
                 5,
                 {{0, "a"}, {1, "b"}, {3, "d"}}},
        RunsCase{"keysAtOrPastTheCountAreUnread",
                 "File0=a\nFile5=f\nFile4=e\n",
                 5,
                 {{0, "a"}, {4, "e"}}},
        RunsCase{"onlyTheFirstItemSectionCounts",
                 "File0=a\n[Other]\nFile1=o\n[item]\nFile1=b\n",
                 3,
                 {{0, "a"}}},
        RunsCase{"equalNeighboursStayApart", "File0=a\nFile1=a\n", 3, {{0, "a"}, {1, "a"}}},
        RunsCase{"entriesCutTo255",
                 "File1=" + std::string(300, 'x') + "\n",
                 2,
                 {{0, ""}, {1, std::string(255, 'x')}}},
        RunsCase{"zeroCountReadsNothing", "File0=a\n", 0, {}}),
    test::CaseName{});

} // namespace
} // namespace zolt
