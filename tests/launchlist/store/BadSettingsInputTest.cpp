// Damaged, hand-edited or hostile settings files: each reads as documented,
// and a write over it keeps every foreign byte.
#include "launchlist/store/Error.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "launchlist/store/Texts.hpp"
#include "support/ErrorMessage.hpp"
#include "support/ListReads.hpp"
#include "support/SettingsFixture.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zolt {
namespace {

using namespace std::string_literals;

std::function<std::string()> Bytes(std::string bytes) {
    return [bytes = std::move(bytes)] { return bytes; };
}

std::string ManyEntries(std::size_t n) {
    std::vector<std::string> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        entries.push_back("/opt/p" + std::to_string(i));
    }
    return test::IniWith(entries);
}

// The lines a write of Count and File<i> keys must leave alone, in order.
std::vector<std::string> ForeignLines(std::string_view content) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i <= content.size(); ++i) {
        if (i == content.size() || content[i] == '\r' || content[i] == '\n') {
            if (!line.empty() && !line.starts_with("Count=") && !line.starts_with("File")) {
                lines.push_back(line);
            }
            line.clear();
        } else {
            line += content[i];
        }
    }
    return lines;
}

struct BadCase {
    const char* name;
    // Built when the case runs: every test process instantiates the whole
    // table, and the large inputs take a moment to build.
    std::function<std::string()> content;
    std::int32_t count;
    std::vector<std::string> firstEntries; // the first entries read (all of them when few)

    // Names the case in test output instead of dumping its bytes.
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class BadSettingsInputTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadSettingsInputTest, ReadsAsDocumentedAndAWriteKeepsForeignBytes) {
    const BadCase& c = GetParam();
    const std::string content = c.content();
    test::TempDir dir;
    const std::string path = dir / "zolt.INI";
    test::WriteBytes(path, content);
    const SettingsFile settings = test::RealSettings(path);

    const SettingsFile::Reading list = settings.Open();
    EXPECT_EQ(list.ReadCount(), c.count);
    const auto entries = list.ReadIni(c.count);
    ASSERT_GE(entries.size(), c.firstEntries.size());
    EXPECT_EQ(std::vector(entries.begin(),
                          entries.begin() + static_cast<std::ptrdiff_t>(c.firstEntries.size())),
              c.firstEntries);

    // Rewriting the same list changes nothing a reader sees, and loses nothing.
    settings.WriteIni(entries);
    const std::string after = test::ReadBytes(path);
    EXPECT_EQ(test::RealSettings(path).Open().ReadIni(c.count), entries);
    std::size_t cursor = 0;
    for (const std::string& line : ForeignLines(content)) {
        cursor = after.find(line, cursor);
        ASSERT_NE(cursor, std::string::npos) << line.substr(0, 40);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadSettingsInputTest,
    testing::Values(
        BadCase{"nulByteEndsAValue",
                Bytes("[ItemCount]\nCount=2\n[Item]\nFile0=/bin/a\0;rm\nFile1=/bin/b\n"s),
                2,
                {"/bin/a", "/bin/b"}},
        BadCase{"crOnlyEndings",
                Bytes("[ItemCount]\rCount=2\r[Item]\rFile0=/a\rFile1=/b\r"),
                2,
                {"/a", "/b"}},
        BadCase{"mixedEndings",
                Bytes("[ItemCount]\r\nCount=2\r[Item]\nFile0=/a\r\nFile1=/b"),
                2,
                {"/a", "/b"}},
        BadCase{"tenMegabyteLine",
                [] {
                    return "[ItemCount]\nCount=2\n; " + std::string(10'000'000, 'x') +
                           "\n[Item]\nFile0=/" + std::string(5'000'000, 'y') + "\nFile1=/b\n";
                },
                2,
                // Appended: GCC's -O3 sees a false overlap in "/" + std::string.
                {std::string("/").append(254, 'y'), "/b"}},
        BadCase{"noFinalLineEnding", Bytes("[ItemCount]\nCount=1\n[Item]\nFile0=/a"), 1, {"/a"}},
        BadCase{"invalidUtf8",
                Bytes("[ItemCount]\nCount=1\n[Item]\nFile0=/opt/\xFF\xFE\xC3(\n"),
                1,
                {"/opt/\xFF\xFE\xC3("}},
        BadCase{"utf8ByteOrderMark",
                Bytes("\xEF\xBB\xBF[ItemCount]\nCount=1\n[Item]\nFile0=/a\n"),
                1,
                {"/a"}},
        BadCase{"hundredThousandEntries",
                [] { return ManyEntries(100'000); },
                100'000,
                {"/opt/p0", "/opt/p1"}},
        BadCase{"binaryGarbage", Bytes("\x00\x01\xFF[\x80]\n=\n[[]]\n\x1B"s), 0, {}}),
    test::CaseName{});

struct CountCase {
    const char* name;
    std::string countLine;
    std::optional<std::string> malformed; // the value the error names; none: a first run

    friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class MalformedCountTest : public testing::TestWithParam<CountCase> {};

// A Count read as 0 is a first run, whose search replaces the list: a value
// that is there but no number is an error naming the file and the value.
// Only no value at all reads as 0.
TEST_P(MalformedCountTest, IsAnErrorNamingTheFileAndTheValue) {
    const CountCase& c = GetParam();
    test::TempDir dir;
    const std::string path = dir / "zolt.INI";
    test::WriteBytes(path, "[ItemCount]\n" + c.countLine + "\n[Item]\nFile0=/a\nFile1=/b\n");
    const TextRules rules = TextRules::Posix();
    const SettingsFile settings = test::RealSettings(path, rules);
    if (c.malformed) {
        EXPECT_EQ(test::ErrorMessage([&] { (void)settings.Open().ReadCount(); }),
                  path + " の Count の値「" + *c.malformed + "」は数値ではありません");
    } else {
        EXPECT_EQ(settings.Open().ReadCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedCountTest,
    testing::Values(CountCase{"comment", "Count=2 ; my two games", "2 ; my two games"},
                    CountCase{"word", "Count=two", "two"},
                    CountCase{"fraction", "Count=1.5", "1.5"},
                    CountCase{"quotedWord", "Count=\"two\"", "two"},
                    CountCase{"beyond32Bits", "Count=2147483648", "2147483648"},
                    CountCase{"hexBeyond32Bits", "Count=0x100000000", "0x100000000"},
                    CountCase{"shellAfterANumber", "Count=12; rm -rf /", "12; rm -rf /"},
                    CountCase{"blank", "Count=", std::nullopt},
                    CountCase{"onlyBlanks", "Count=  \t ", std::nullopt},
                    CountCase{"emptyQuotes", "Count=\"\"", std::nullopt},
                    CountCase{"noCountKey", "Total=2", std::nullopt}),
    test::CaseName{});

struct NotAFileCase {
    const char* name;
    // Puts something that is no regular file at path.
    std::function<void(const std::string& path)> make;

    friend void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }
};

class NotAFileTest : public testing::TestWithParam<NotAFileCase> {};

// Read as no list, each would make a first run whose list can never be
// stored: every start would search and start anew. A link is never followed
// to make what it names, either.
TEST_P(NotAFileTest, IsAnErrorNamingItAndIsNeverWritten) {
    test::TempDir dir;
    const std::string path = dir / "zolt.INI";
    GetParam().make(path);
    const auto state = [&] {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0);
        return std::pair(st.st_ino, st.st_mode);
    };
    const auto before = state();
    const SettingsFile settings = test::RealSettings(path);
    const std::string notAFile = NotAFileMessage(path, TextRules::Posix());
    EXPECT_EQ(test::ErrorMessage([&] { (void)settings.Open(); }), notAFile);
    EXPECT_EQ(test::ErrorMessage([&] { settings.WriteIni({"/a"}); }), notAFile);
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "real.INI"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotAFileTest,
    testing::Values(
        NotAFileCase{"fifo",
                     [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        NotAFileCase{"socket",
                     [](const std::string& path) {
                         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                         ASSERT_GE(fd, 0);
                         sockaddr_un address{};
                         address.sun_family = AF_UNIX;
                         ASSERT_LT(path.size(), sizeof address.sun_path);
                         path.copy(address.sun_path, path.size());
                         ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address),
                                          sizeof address),
                                   0);
                         ::close(fd);
                     }},
        NotAFileCase{"folder",
                     [](const std::string& path) {
                         std::filesystem::create_directory(path);
                         test::WriteBytes(path + "/keep", "x");
                     }},
        NotAFileCase{
            "danglingLink",
            [](const std::string& path) { std::filesystem::create_symlink("real.INI", path); }},
        NotAFileCase{"linkToAFolder",
                     [](const std::string& path) {
                         std::filesystem::create_directory(path + ".d");
                         std::filesystem::create_symlink(path + ".d", path);
                     }}),
    test::CaseName{});

} // namespace
} // namespace zolt
