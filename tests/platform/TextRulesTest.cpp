#include "platform/TextRules.hpp"

#include "support/TestLocales.hpp"
#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <ostream>

namespace zolt {
namespace {

TEST(TextRulesTest, LeadBytesAreTheCodePage932Ranges) {
    const TextRules windows = TextRules::Windows932();
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(windows.IsLeadByte(static_cast<char>(b)), lead) << b;
        EXPECT_FALSE(TextRules::Posix().IsLeadByte(static_cast<char>(b))) << b;
    }
    EXPECT_EQ(windows.PathSeparator(), '\\');
    EXPECT_TRUE(windows.IsSeparator(':'));
    EXPECT_EQ(TextRules::Posix().PathSeparator(), '/');
}

struct LocaleRulesCase {
    const char* name;
    const char* locale;
    const char* charset;
    bool leadBytes;

    // Names the case in test output instead of dumping its bytes.
    friend void PrintTo(const LocaleRulesCase& c, std::ostream* os) { *os << c.name; }
};

class LocaleRulesTest : public testing::TestWithParam<LocaleRulesCase> {};

// Separators are always "/" on Linux; the charset is what the C library gives
// the locale, and only Shift-JIS brings lead bytes.
TEST_P(LocaleRulesTest, TakesTheCharsetFromTheLocale) {
    const LocaleRulesCase& c = GetParam();
    const test::GeneratedLocales installed;
    const TextRules rules = TextRules::ForLocale(c.locale);
    EXPECT_EQ(rules.Charset(), c.charset);
    EXPECT_EQ(rules.HasLeadBytes(), c.leadBytes);
    EXPECT_EQ(rules.IsLeadByte('\x95'), c.leadBytes);
    EXPECT_EQ(rules.PathSeparator(), '/');
    EXPECT_FALSE(rules.IsSeparator('\\'));
    EXPECT_FALSE(rules.CutsOwnPaths());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocaleRulesTest,
    testing::Values(LocaleRulesCase{"japaneseUtf8", "ja_JP.UTF-8", "UTF-8", false},
                    LocaleRulesCase{"englishUtf8", "en_US.UTF-8", "UTF-8", false},
                    LocaleRulesCase{"cUtf8", "C.UTF-8", "UTF-8", false},
                    LocaleRulesCase{"shiftJis", "ja_JP.SJIS", "SHIFT_JIS", true},
                    LocaleRulesCase{"eucJp", "ja_JP.eucJP", "EUC-JP", false},
                    // The name says no codeset; the locale is EUC-JP.
                    LocaleRulesCase{"eucJpByItsBareName", "ja_JP", "EUC-JP", false},
                    // 7-bit C cannot name a file that is not ASCII.
                    LocaleRulesCase{"c", "C", "UTF-8", false},
                    LocaleRulesCase{"posix", "POSIX", "UTF-8", false},
                    // The C library runs such a start in C.
                    LocaleRulesCase{"missing", "xx_XX.SJIS", "UTF-8", false}),
    test::CaseName{});

// The charset is LC_CTYPE's, as the C library chooses it from the
// environment, whether or not the process has set its locale.
TEST(TextRulesTest, HostRulesFollowTheEnvironmentsCharacterLocale) {
    const test::GeneratedLocales installed;
    {
        const test::ScopedVariable all("LC_ALL", "ja_JP.eucJP");
        const test::ScopedVariable ctype("LC_CTYPE", "ja_JP.UTF-8");
        const test::ScopedVariable lang("LANG", "ja_JP.SJIS");
        EXPECT_EQ(TextRules::Host().Charset(), "EUC-JP");
    }
    {
        const test::ScopedVariable all("LC_ALL", std::nullopt);
        const test::ScopedVariable ctype("LC_CTYPE", "ja_JP.SJIS");
        const test::ScopedVariable collate("LC_COLLATE", "ja_JP.eucJP");
        const test::ScopedVariable lang("LANG", "ja_JP.UTF-8");
        const TextRules host = TextRules::Host();
        EXPECT_EQ(host.Charset(), "SHIFT_JIS");
        EXPECT_TRUE(host.HasLeadBytes());
    }
}

TEST(TextRulesTest, OnlyTheWindowsRulesCutTheProgramsOwnPaths) {
    EXPECT_TRUE(TextRules::Windows932().CutsOwnPaths());
    EXPECT_FALSE(TextRules::Posix().CutsOwnPaths());
    EXPECT_EQ(TextRules::Windows932().Charset(), "CP932");
    EXPECT_EQ(TextRules::Posix().Charset(), "UTF-8");
}

} // namespace
} // namespace zolt
