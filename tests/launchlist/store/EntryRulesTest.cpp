#include "launchlist/store/EntryRules.hpp"

#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <ostream>

namespace zolt {
namespace {

struct NameCase {
    const char* name;
    const char* entry;
    const char* windows; // file-name part under Windows/CP932 rules
    const char* posix;   // under POSIX rules

    // Names the case in test output instead of dumping its bytes.
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class FileNamePartTest : public testing::TestWithParam<NameCase> {};

TEST_P(FileNamePartTest, TakesTextAfterLastSeparator) {
    const NameCase& c = GetParam();
    EXPECT_EQ(FileNamePart(c.entry, TextRules::Windows932()), c.windows);
    EXPECT_EQ(FileNamePart(c.entry, TextRules::Posix()), c.posix);
}

// 0x95 0x5C is the CP932 form of a kanji whose second byte is a backslash.
INSTANTIATE_TEST_SUITE_P(
    Table, FileNamePartTest,
    testing::Values(NameCase{"windowsPath", "C:\\GAMES\\SOL.EXE", "SOL.EXE", "C:\\GAMES\\SOL.EXE"},
                    NameCase{"driveOnly", "C:SOL.EXE", "SOL.EXE", "C:SOL.EXE"},
                    NameCase{"bare", "SOL.EXE", "SOL.EXE", "SOL.EXE"},
                    NameCase{"trailingSeparator", "C:\\A\\", "", "C:\\A\\"},
                    NameCase{"kanjiWithBackslashByte", "C:\\A\\\x95\x5C.EXE", "\x95\x5C.EXE",
                             "C:\\A\\\x95\x5C.EXE"},
                    NameCase{"kanjiFolder", "C:\\\x95\x5C\\B.EXE", "B.EXE", "C:\\\x95\x5C\\B.EXE"},
                    NameCase{"leadByteAtEnd", "C:\\A\\\x95", "\x95", "C:\\A\\\x95"},
                    NameCase{"posixPath", "/usr/bin/ls", "/usr/bin/ls", "ls"},
                    NameCase{"posixBlank", "/opt/my tools/x", "/opt/my tools/x", "x"},
                    NameCase{"empty", "", "", ""}),
    test::CaseName{});

TEST(EntryRulesTest, CutKeepsTheFirst255Bytes) {
    EXPECT_EQ(CutTo255(std::string(300, 'a')), std::string(255, 'a'));
    EXPECT_EQ(CutTo255(std::string(255, 'b')), std::string(255, 'b'));
    EXPECT_EQ(CutTo255("short"), "short");
    // A double-byte character at the cut is split, as the stored format does.
    const std::string split = std::string(254, 'a') + "\x95\x5C";
    EXPECT_EQ(CutTo255(split), std::string(254, 'a') + "\x95");
}

} // namespace
} // namespace zolt
