#include "launchlist/start/Startup.hpp"

#include "launchlist/store/EntryRules.hpp"
#include "launchlist/store/Error.hpp"
#include "platform/HostCodeset.hpp"
#include "support/ErrorMessage.hpp"
#include "support/MemoryTree.hpp"
#include "support/RecordingLauncher.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <algorithm>
#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace zolt {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class FakeClock final : public Clock {
public:
    std::uint32_t MillisecondsSinceMidnightUtc() const override {
        // Counted so a test can tell whether the draw was reached: 0 means Create stopped before
        // it. The counter is mutable because the interface's method is const.
        ++reads;
        return now;
    }
    std::uint32_t now = 0;
    mutable int reads = 0;
};

// Expected both for a negative count and for a search that finds nothing. It is UTF-8, so a
// message must go through Shown before it is compared.
const std::string kListError = "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (0)";

class StartupTest : public testing::Test {
protected:
    [[nodiscard]] Startup MakeStartup() {
        return Startup(StartupServices{test::RealSettings(path, rules), std::nullopt, "C:\\", rules,
                                       tree.User(), tree, tree, launcher, clock});
    }
    // Messages are composed in the rules' code page 932: as the window shows them.
    [[nodiscard]] std::string Shown(const std::string& host) const {
        return Utf8FromHost(host, rules);
    }
    void Settings(const std::string& text) { test::WriteBytes(path, text); }
    // Looks at the whole 256-byte buffer, not just its first character, so a partly written
    // command behind a leading zero would also be noticed.
    [[nodiscard]] static bool AllZero(const std::array<char, 256>& line) {
        return std::all_of(line.begin(), line.end(), [](char c) { return c == '\0'; });
    }

    const TextRules rules = TextRules::Windows932();
    test::TempDir dir;
    std::string path = dir / "zolt.INI";
    test::MemoryTree tree;
    test::RecordingLauncher launcher;
    FakeClock clock;
};

TEST_F(StartupTest, OneEntryIsAlwaysDrawnAndStartedUnquoted) {
    Settings("[ItemCount]\nCount=1\n[Item]\nFile0=C:\\PROGRAM FILES\\X\\Y.EXE\n");
    for (const std::uint32_t now : {0u, 1u, 43'200'000u, 86'399'999u}) {
        clock.now = now;
        Startup startup = MakeStartup();
        EXPECT_EQ(Shown(startup.Create()), "Y.EXEを起動してみました。");
        EXPECT_EQ(startup.ChosenIndex(), 0);
        EXPECT_STREQ(startup.CommandLine().data(), "C:\\PROGRAM FILES\\X\\Y.EXE");
        startup.StartDrawn();
    }
    EXPECT_THAT(launcher.started,
                ElementsAre("C:\\PROGRAM FILES\\X\\Y.EXE", "C:\\PROGRAM FILES\\X\\Y.EXE",
                            "C:\\PROGRAM FILES\\X\\Y.EXE", "C:\\PROGRAM FILES\\X\\Y.EXE"));
    EXPECT_EQ(tree.Opened(), 0);
}

TEST_F(StartupTest, DuplicatesKeepTheirChancesAndEveryIndexCanBeDrawn) {
    Settings("[ItemCount]\nCount=3\n[Item]\nFile0=C:\\A.EXE\nFile1=C:\\A.EXE\nFile2=C:\\B.EXE\n");
    std::array<int, 3> drawn{};
    for (std::uint32_t now = 0; now < 900; ++now) {
        clock.now = now;
        Startup startup = MakeStartup();
        (void)startup.Create();
        EXPECT_EQ(startup.ListSize(), 3u);
        ASSERT_GE(startup.ChosenIndex(), 0);
        ASSERT_LT(startup.ChosenIndex(), 3);
        // Counted by index and not by entry, since indexes 0 and 1 both name A.EXE and the entry
        // alone could not tell them apart.
        ++drawn[static_cast<std::size_t>(startup.ChosenIndex())];
        EXPECT_EQ(startup.ChosenEntry(), startup.ChosenIndex() == 2 ? "C:\\B.EXE" : "C:\\A.EXE");
        EXPECT_STREQ(startup.CommandLine().data(), startup.ChosenEntry().c_str());
    }
    // About 300 each; far outside chance if the draw left an index out or leaned.
    for (const int count : drawn) {
        // For a fair draw the standard deviation is the root of 900 * 1/3 * 2/3, about 14, so 200
        // lies some seven deviations below the mean.
        EXPECT_GT(count, 200);
    }
}

TEST_F(StartupTest, DrawWeighsEachRunByItsLengthFallbacksIncluded) {
    // Runs of the list this file gives (count 12): "" at 0-1 (no File0),
    // B at 2, C at 3-6, D at 7-8, "" at 9-10 (a key with an empty value), E at 11.
    Settings("[ItemCount]\nCount=12\n[Item]\nFile7=C:\\D.EXE\nFile2=C:\\B.EXE\n"
             "File3=C:\\C.EXE\nFile9=\nFile11=C:\\E.EXE\n");
    // Covers the indexes from first up to, but not including, first + length. An index without a
    // key takes the entry of the last key before it, or an empty one if there is none.
    struct RunOfList {
        std::int32_t first;
        std::int32_t length;
        std::string entry;
    };
    const std::vector<RunOfList> runs{{0, 2, ""},          {2, 1, "C:\\B.EXE"},
                                      {3, 4, "C:\\C.EXE"}, {7, 2, "C:\\D.EXE"},
                                      {9, 2, ""},          {11, 1, "C:\\E.EXE"}};
    constexpr int kDraws = 6000;
    std::vector<int> perIndex(12);
    std::vector<int> perRun(runs.size());
    for (std::uint32_t now = 0; now < kDraws; ++now) {
        // The largest value is 5999 * 7919 = 47,506,081, still below the 86,400,000 milliseconds
        // of a day, so each draw gets its own valid time.
        clock.now = now * 7919;
        Startup startup = MakeStartup();
        try {
            (void)startup.Create();
        } catch (const Error&) {
            FAIL() << "no list error expected";
        }
        const std::int32_t index = startup.ChosenIndex();
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 12);
        ++perIndex[static_cast<std::size_t>(index)];
        // The runs are in order and leave no gaps, so the first one ending beyond the index holds
        // it. Index 5 passes the ends 2 and 3 and stops at 3 + 4 = 7, the run of C. The range
        // checks above ensure that a run is found.
        const auto run = static_cast<std::size_t>(
            std::find_if(runs.begin(), runs.end(),
                         [&](const RunOfList& r) { return index < r.first + r.length; }) -
            runs.begin());
        ++perRun[run];
        EXPECT_EQ(startup.ChosenEntry(), runs[run].entry) << index;
        EXPECT_STREQ(startup.CommandLine().data(), runs[run].entry.c_str());
    }
    for (std::size_t i = 0; i < perIndex.size(); ++i) {
        EXPECT_GT(perIndex[i], 0) << "index " << i << " never drawn";
    }
    // Chi-square of the run counts against weights length/12; 5 degrees of
    // freedom, 20.5 is the 0.1% bound. The seeds are fixed, so this is exact.
    double chiSquare = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // A run of length 4 is expected 6000 * 4 / 12 = 2000 times, one of length 1 500 times.
        // Dividing by 12.0 keeps the arithmetic in floating point.
        const double expected = kDraws * runs[r].length / 12.0;
        chiSquare += (perRun[r] - expected) * (perRun[r] - expected) / expected;
    }
    EXPECT_LT(chiSquare, 20.5);
}

TEST_F(StartupTest, HugeCountDrawsOverItAllAndRepeatsTheLastKeyPresent) {
    Settings("[ItemCount]\nCount=2147483647\n[Item]\nFile0=C:\\A.EXE\nFile5=C:\\F.EXE\n");
    for (std::uint32_t now = 0; now < 200; ++now) {
        clock.now = now * 431'999;
        Startup startup = MakeStartup();
        (void)startup.Create();
        EXPECT_EQ(startup.ListSize(), static_cast<std::size_t>(INT32_MAX));
        const std::string expected = startup.ChosenIndex() >= 5 ? "C:\\F.EXE" : "C:\\A.EXE";
        EXPECT_EQ(startup.ChosenEntry(), expected) << startup.ChosenIndex();
        startup.StartDrawn();
    }
    EXPECT_EQ(launcher.started.size(), 200u);
}

TEST_F(StartupTest, SameClockSameDraw) {
    Settings("[ItemCount]\nCount=5\n[Item]\nFile0=A\nFile1=B\nFile2=C\nFile3=D\nFile4=E\n");
    clock.now = 12'345;
    Startup first = MakeStartup();
    Startup second = MakeStartup();
    (void)first.Create();
    (void)second.Create();
    EXPECT_EQ(first.ChosenIndex(), second.ChosenIndex());
    // One read for each Create. A second read within one start could return another time and so
    // make the draw depend on more than one moment.
    EXPECT_EQ(clock.reads, 2);
}

TEST_F(StartupTest, FirstRunDiscoversStoresAndDraws) {
    tree.Add("C:\\BOOT.EXE");
    tree.Add("C:\\APPS\\EDIT.EXE");
    tree.Add("C:\\GAMES\\SOL.EXE");
    Settings("[ItemCount]\nCount=0\n");
    Startup startup = MakeStartup();
    const std::string message = startup.Create();

    const std::vector<std::string> discovered{"C:\\APPS\\EDIT.EXE", "C:\\APPS\\..\\BOOT.EXE",
                                              "C:\\GAMES\\SOL.EXE", "C:\\GAMES\\..\\BOOT.EXE"};
    const SettingsFile::Reading stored = test::RealSettings(path, rules).Open();
    EXPECT_EQ(stored.ReadIni(stored.ReadCount()), discovered);
    EXPECT_EQ(startup.ListSize(), discovered.size());
    const std::string& chosen = startup.ChosenEntry();
    EXPECT_EQ(chosen, discovered.at(static_cast<std::size_t>(startup.ChosenIndex())));
    EXPECT_EQ(Shown(message), std::string(FileNamePart(chosen, rules)) + "を起動してみました。");
    startup.StartDrawn();
    EXPECT_THAT(launcher.started, ElementsAre(chosen));
    EXPECT_EQ(tree.Closed(), tree.Opened());
}

TEST_F(StartupTest, MissingSettingsFileIsAFirstRun) {
    tree.Add("C:\\APPS\\EDIT.EXE");
    Startup startup = MakeStartup();
    EXPECT_EQ(Shown(startup.Create()), "EDIT.EXEを起動してみました。");
    EXPECT_EQ(test::RealSettings(path, rules).Open().ReadCount(), 1);
}

TEST_F(StartupTest, NegativeCountReadsAndDiscoversNothing) {
    tree.Add("C:\\APPS\\EDIT.EXE");
    Settings("[ItemCount]\nCount=-3\n[Item]\nFile0=C:\\A.EXE\n");
    Startup startup = MakeStartup();
    EXPECT_EQ(Shown(test::ErrorMessage([&] { (void)startup.Create(); })), kListError);
    EXPECT_EQ(startup.ListSize(), 0u);
    EXPECT_EQ(tree.Opened(), 0);
    EXPECT_TRUE(AllZero(startup.CommandLine()));
    startup.StartDrawn();
    EXPECT_THAT(launcher.started, IsEmpty());
    EXPECT_EQ(test::ReadBytes(path), "[ItemCount]\nCount=-3\n[Item]\nFile0=C:\\A.EXE\n");
}

TEST_F(StartupTest, DiscoveryThatFindsNothingStoresAnEmptyListThenRaisesTheListError) {
    Settings("[ItemCount]\nCount=0\n");
    Startup startup = MakeStartup();
    EXPECT_EQ(Shown(test::ErrorMessage([&] { (void)startup.Create(); })), kListError);
    EXPECT_EQ(test::RealSettings(path, rules).Open().ReadCount(), 0);
    startup.StartDrawn();
    EXPECT_THAT(launcher.started, IsEmpty());
}

TEST_F(StartupTest, RefusedWriteAfterDiscoveryStopsBeforeTheDraw) {
    tree.Add("C:\\APPS\\EDIT.EXE");
    Settings("[ItemCount]\nCount=0\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0); // read-only even for root
    Startup startup = MakeStartup();
    EXPECT_EQ(Shown(test::ErrorMessage([&] { (void)startup.Create(); })),
              path + " に書き込めません");
    EXPECT_EQ(clock.reads, 0);
    EXPECT_TRUE(AllZero(startup.CommandLine()));
    startup.StartDrawn();
    EXPECT_THAT(launcher.started, IsEmpty());
    // The next start finds the count still 0 and discovers again.
    EXPECT_EQ(test::RealSettings(path, rules).Open().ReadCount(), 0);
}

// A list others could have written: not read, so no first run either; nothing
// drawn or started, the file untouched, the message names the file.
TEST_F(StartupTest, UntrustedListIsNeitherReadNorStoredNorStarted) {
    tree.Add("C:\\APPS\\EDIT.EXE");
    for (const char* text :
         {"[ItemCount]\nCount=1\n[Item]\nFile0=C:\\A.EXE\n", "[ItemCount]\nCount=0\n"}) {
        Settings(text);
        Startup startup(StartupServices{
            SettingsFile(SettingsLocation{SettingsLocation::Kind::Untrusted, path, {}}, rules,
                         test::Files(), UserFacts::OfThisProcess()),
            std::nullopt, "C:\\", rules, tree.User(), tree, tree, launcher, clock});
        EXPECT_EQ(test::ErrorMessage([&] { (void)startup.Create(); }),
                  UntrustedListMessage(path, rules));
        EXPECT_EQ(path + " は他のユーザーが書き換えられるため使えません",
                  Utf8FromHost(UntrustedListMessage(path, rules), rules));
        EXPECT_EQ(startup.ListSize(), 0u);
        EXPECT_TRUE(AllZero(startup.CommandLine()));
        startup.StartDrawn();
        EXPECT_EQ(test::ReadBytes(path), text);
    }
    EXPECT_THAT(launcher.started, IsEmpty());
    EXPECT_EQ(tree.Opened(), 0);
    EXPECT_EQ(clock.reads, 0);
}

// A count that is no number stops the start before anything is searched,
// written or started; no value at all, or 0, is a first run.
TEST_F(StartupTest, ACountThatIsNoNumberIsAnErrorAndOnlyNoValueIsAFirstRun) {
    tree.Add("C:\\APPS\\EDIT.EXE");
    const struct {
        std::string countLine;
        std::string error; // empty: a first run
    } cases[]{
        {"Count=2 ; my two games", path + " の Count の値「2 ; my two games」は数値ではありません"},
        {"Count=two", path + " の Count の値「two」は数値ではありません"},
        {"Count=", ""},
        {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.countLine);
        const std::string text = "[ItemCount]\n" + c.countLine + "\n[Item]\nFile0=C:\\A.EXE\n";
        Settings(text);
        const int opened = tree.Opened();
        launcher.started.clear();
        Startup startup = MakeStartup();
        const std::string error = test::ErrorMessage([&] { (void)startup.Create(); });
        startup.StartDrawn();
        if (c.error.empty()) {
            EXPECT_EQ(error, "(no error)");
            EXPECT_GT(tree.Opened(), opened);
            EXPECT_THAT(launcher.started, ElementsAre("C:\\APPS\\EDIT.EXE"));
        } else {
            EXPECT_EQ(Shown(error), c.error);
            EXPECT_EQ(tree.Opened(), opened);
            EXPECT_THAT(launcher.started, IsEmpty());
            EXPECT_EQ(test::ReadBytes(path), text);
        }
    }
}

// The launcher's answer reaches the user: the message names the command and
// why it did not start.
TEST_F(StartupTest, AStartThatFailsSaysWhichEntryAndWhy) {
    Settings("[ItemCount]\n"
             "Count=1\n[Item]\nFile0=C:\\GAMES\\SOL.EXE\n");
    const std::vector<std::pair<StartResult, std::string>> cases{
        {{StartFailure::NoSuchFile, 0, ""}, "ファイルがありません"},
        {{StartFailure::NotFullPath, 0, ""}, "フルパスではありません"},
        {{StartFailure::NotOnPath, 0, ""}, "PATH にありません"},
        {{StartFailure::NotExecutable, 0, ""}, "実行できるファイルではありません"},
        // The launcher says what the system says.
        {{StartFailure::Refused, ENOEXEC, "Exec format error"}, "Exec format error"}};
    for (const auto& [result, reason] : cases) {
        SCOPED_TRACE(reason);
        launcher.result = result;
        Startup startup = MakeStartup();
        (void)startup.Create();
        EXPECT_EQ(Shown(test::ErrorMessage([&] { startup.StartDrawn(); })),
                  "C:\\GAMES\\SOL.EXE を起動できません (" + reason + ")");
    }
}

// An empty entry names no file: tried, and reported, like any other, by the
// key it came from, so that it can be found in the file.
TEST_F(StartupTest, AnEmptyDrawnEntryIsTriedToo) {
    for (const char* items : {"File0=\n", "Other=/x\n", "File0\n"}) {
        SCOPED_TRACE(items);
        Settings(std::string("[ItemCount]\nCount=1\n[Item]\n") + items);
        launcher.result = {StartFailure::NoSuchFile, 0};
        launcher.started.clear();
        Startup startup = MakeStartup();
        (void)startup.Create();
        EXPECT_EQ(Shown(test::ErrorMessage([&] { startup.StartDrawn(); })),
                  "File0 を起動できません (ファイルがありません)");
        EXPECT_THAT(launcher.started, ElementsAre(""));
    }
}

// A path over 255 bytes would be read back cut, naming another file: a first
// run leaves it out, and what it keeps is stored and started whole.
TEST_F(StartupTest, LongDiscoveredPathIsLeftOut) {
    const std::string folder = "C:\\" + std::string(120, 'F') + "\\" + std::string(70, 'S') + "\\";
    const std::string kept = folder + "SHORT.EXE";
    tree.Add(folder + std::string(100, 'N') + ".EXE");
    tree.Add(kept);
    Startup startup = MakeStartup();
    EXPECT_EQ(Shown(startup.Create()), "SHORT.EXEを起動してみました。");
    const SettingsFile::Reading stored = test::RealSettings(path, rules).Open();
    EXPECT_EQ(stored.ReadIni(stored.ReadCount()), std::vector<std::string>{kept});
    startup.StartDrawn();
    EXPECT_THAT(launcher.started, ElementsAre(kept));
}

} // namespace
} // namespace zolt
