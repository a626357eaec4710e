#include "platform/LocaleCollator.hpp"

#include "JapaneseLocales.hpp"
#include "TestNames.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace zolt {
namespace {

struct NameCase {
    const char* name;
    const char* lcAll;
    const char* lcCollate;
    const char* lang;
    const char* expected;

    // Names the case in test output instead of dumping its bytes.
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class ChooseLocaleNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ChooseLocaleNameTest, FirstSetAndNonEmptyWins) {
    const NameCase& c = GetParam();
    EXPECT_EQ(LocaleCollator::ChooseLocaleName(c.lcAll, c.lcCollate, c.lang), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChooseLocaleNameTest,
    testing::Values(NameCase{"allFirst", "sv_SE.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8",
                             "sv_SE.UTF-8"},
                    NameCase{"collateNext", nullptr, "de_DE.UTF-8", "ja_JP.UTF-8", "de_DE.UTF-8"},
                    NameCase{"emptyCountsAsUnset", "", "", "ja_JP.UTF-8", "ja_JP.UTF-8"},
                    NameCase{"langLast", nullptr, nullptr, "ja_JP.UTF-8", "ja_JP.UTF-8"},
                    NameCase{"noneSet", nullptr, nullptr, nullptr, ""}),
    test::CaseName{});

TEST(LocaleCollatorTest, SplitsPosixNamesIntoIcuLocaleAndCharset) {
    struct Case {
        const char* posix;
        const char* icu;
        const char* charset;
    };
    for (const Case& c :
         {Case{"ja_JP.UTF-8", "ja_JP", "UTF-8"}, Case{"sv_SE", "sv_SE", "UTF-8"},
          Case{"de_DE.UTF-8@euro", "de_DE", "UTF-8"}, Case{"ja_JP.SJIS", "ja_JP", "SJIS"},
          Case{"C", "", "UTF-8"}, Case{"C.UTF-8", "", "UTF-8"}, Case{"POSIX", "", "UTF-8"},
          Case{"", "", "UTF-8"}, Case{"en_US.NO-SUCH-CHARSET", "en_US", "UTF-8"}}) {
        const LocaleCollator collator(c.posix);
        EXPECT_EQ(collator.IcuLocale(), c.icu) << c.posix;
        EXPECT_EQ(collator.Charset(), c.charset) << c.posix;
    }
}

// The entries are in the codeset the locale really has, whatever its name says.
TEST(LocaleCollatorTest, TakesTheCharsetFromTheLocaleCodeset) {
    const test::GeneratedLocales installed;
    for (const auto& [name, charset] :
         {std::pair{"ja_JP", "EUC-JP"}, std::pair{"ja_JP.SJIS", "SHIFT_JIS"},
          std::pair{"ja_JP.eucJP", "EUC-JP"}, std::pair{"ja_JP.UTF-8", "UTF-8"}}) {
        const LocaleCollator collator(name);
        EXPECT_EQ(collator.Charset(), charset) << name;
        EXPECT_EQ(collator.IcuLocale(), "ja_JP") << name;
    }
    // "ア" and its half-width form stay apart, in EUC-JP bytes.
    const LocaleCollator euc("ja_JP");
    EXPECT_NE(euc.SortKey("\xA5\xA2"), euc.SortKey("\x8E\xB1"));
    EXPECT_EQ(euc.SortKey("/\xA3\xC1"), euc.SortKey("/\xA3\xE1")); // Ａ, ａ
}

struct EqualityCase {
    const char* name;
    const char* locale;
    std::string a;
    std::string b;
    bool equal;

    // Names the case in test output instead of dumping its bytes.
    friend void PrintTo(const EqualityCase& c, std::ostream* os) { *os << c.name; }
};

class CollatorEqualityTest : public testing::TestWithParam<EqualityCase> {};

TEST_P(CollatorEqualityTest, OnlyCaseIsIgnored) {
    const EqualityCase& c = GetParam();
    const LocaleCollator collator(c.locale);
    EXPECT_EQ(collator.Compare(c.a, c.b) == 0, c.equal);
    EXPECT_EQ(collator.Compare(c.b, c.a) == 0, c.equal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CollatorEqualityTest,
    testing::Values(
        EqualityCase{"windowsPathCase", "en_US.UTF-8", "C:\\A\\X.EXE", "c:\\a\\x.exe", true},
        EqualityCase{"posixPathCase", "C", "/usr/Bin/Foo", "/usr/bin/foo", true},
        EqualityCase{"japaneseLocaleCase", "ja_JP.UTF-8", "/opt/Tool", "/opt/tool", true},
        EqualityCase{"fullWidthLetterCase", "ja_JP.UTF-8", "/ｔｏｏｌ", "/ＴＯＯＬ", true},
        EqualityCase{"accentedCase", "de_DE.UTF-8", "/Ära", "/ära", true},
        EqualityCase{"otherPath", "en_US.UTF-8", "C:\\A\\X.EXE", "C:\\A\\Y.EXE", false},
        EqualityCase{"accent", "en_US.UTF-8", "/a/resume", "/a/résumé", false},
        EqualityCase{"sharpS", "de_DE.UTF-8", "/straße", "/strasse", false},
        EqualityCase{"halfAndFullWidthKana", "ja_JP.UTF-8", "/ｱ", "/ア", false},
        EqualityCase{"hiraganaAndKatakana", "ja_JP.UTF-8", "/あ", "/ア", false},
        EqualityCase{"punctuation", "en_US.UTF-8", "/a-b", "/ab", false},
        EqualityCase{"trailingBlank", "en_US.UTF-8", "/a", "/a ", false},
        EqualityCase{"shiftJisCase", "ja_JP.SJIS", "/\x82\x60", "/\x82\x81", true}, // Ａ, ａ
        EqualityCase{"turkishDotlessI", "tr_TR.UTF-8", "/I", "/ı", true},
        EqualityCase{"turkishDottedI", "tr_TR.UTF-8", "/I", "/i", false}),
    test::CaseName{});

TEST(LocaleCollatorTest, OrdersByTheLocaleIgnoringCase) {
    const LocaleCollator english("en_US.UTF-8");
    // Bytes would put "Banana" first.
    EXPECT_LT(english.Compare("apple", "Banana"), 0);
    EXPECT_LT(english.Compare("Banana", "cherry"), 0);
    EXPECT_LT(english.Compare("/ä", "/z"), 0);
    // Swedish sorts ä after z.
    const LocaleCollator swedish("sv_SE.UTF-8");
    EXPECT_GT(swedish.Compare("/ä", "/z"), 0);
    // Japanese: kana before kanji, hiragana before katakana of the same sound.
    const LocaleCollator japanese("ja_JP.UTF-8");
    EXPECT_LT(japanese.Compare("/か", "/漢"), 0);
    EXPECT_LT(japanese.Compare("/あ", "/ア"), 0);
    EXPECT_GT(japanese.Compare("/イ", "/あ"), 0);
}

TEST(LocaleCollatorTest, UndecodableBytesStayApartAndOrderConsistently) {
    const LocaleCollator collator("en_US.UTF-8");
    // Each of these decodes to text containing U+FFFD; none may merge with
    // another, and the order must be a proper one for binary search.
    const std::vector<std::string> entries{"\xFF",
                                           "\xFE",
                                           "\xEF\xBF\xBD",
                                           "x\xC0",
                                           "X\xEF\xBF\xBD",
                                           "x\xEF\xBF\xBD",
                                           "A\xFF",
                                           "a\xFF",
                                           "\xC3",
                                           "\xE3\x81",
                                           "\xED\xA0\x80",
                                           "a",
                                           "\xF4\x90\x80\x80",
                                           "",
                                           "\x83\x41",
                                           std::string("\0x", 2)};
    for (const auto& a : entries) {
        EXPECT_EQ(collator.Compare(a, a), 0);
        for (const auto& b : entries) {
            EXPECT_EQ(collator.Compare(a, b), -collator.Compare(b, a));
            for (const auto& c : entries) {
                if (collator.Compare(a, b) <= 0 && collator.Compare(b, c) <= 0) {
                    EXPECT_LE(collator.Compare(a, c), 0);
                }
            }
        }
    }
    EXPECT_NE(collator.Compare("\xFF", "\xFE"), 0);
    EXPECT_NE(collator.Compare("\xFF", "\xEF\xBF\xBD"), 0);
    // The decodable twins still merge.
    EXPECT_EQ(collator.Compare("X\xEF\xBF\xBD", "x\xEF\xBF\xBD"), 0);
}

TEST(LocaleCollatorTest, LongEntriesGetWholeKeys) {
    const LocaleCollator collator("ja_JP.UTF-8");
    std::string a;
    for (int i = 0; i < 85; ++i) {
        a += "漢";
    }
    EXPECT_EQ(collator.Compare(a + "A", a + "a"), 0);
    EXPECT_LT(collator.Compare(a + "a", a + "b"), 0);
}

} // namespace
} // namespace zolt
