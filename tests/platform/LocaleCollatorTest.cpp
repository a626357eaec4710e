#include "platform/LocaleCollator.hpp"

#include "support/TestLocales.hpp"
#include "support/TestNames.hpp"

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

TEST(LocaleCollatorTest, TakesTheIcuLocaleFromItsName) {
    for (const auto& [posix, icu] :
         {std::pair{"ja_JP.UTF-8", "ja_JP"}, std::pair{"sv_SE", "sv_SE"},
          std::pair{"de_DE.UTF-8@euro", "de_DE"}, std::pair{"ja_JP.SJIS", "ja_JP"},
          std::pair{"C", ""}, std::pair{"C.UTF-8", ""}, std::pair{"POSIX", ""},
          std::pair{"", ""}}) {
        EXPECT_EQ(LocaleCollator(posix, TextRules::Posix()).IcuLocale(), icu) << posix;
    }
}

// The entries are in the host value's charset, whatever the collation
// locale's name says: LC_COLLATE may name another codeset than LC_CTYPE.
TEST(LocaleCollatorTest, TakesTheCharsetFromTheHostValue) {
    const test::GeneratedLocales installed;
    const TextRules euc = TextRules::ForLocale("ja_JP");
    const LocaleCollator collator("ja_JP.UTF-8", euc);
    EXPECT_EQ(collator.Charset(), "EUC-JP");
    EXPECT_EQ(collator.IcuLocale(), "ja_JP");
    // "ア" and its half-width form stay apart, in EUC-JP bytes.
    EXPECT_NE(collator.SortKey("\xA5\xA2"), collator.SortKey("\x8E\xB1"));
    EXPECT_EQ(collator.SortKey("/\xA3\xC1"), collator.SortKey("/\xA3\xE1")); // Ａ, ａ

    EXPECT_EQ(LocaleCollator("ja_JP.eucJP", TextRules::Posix()).Charset(), "UTF-8");
    const LocaleCollator windows("ja_JP", TextRules::Windows932());
    EXPECT_EQ(windows.Compare("C:\\\x82\x60", "c:\\\x82\x81"), 0); // Ａ, ａ in code page 932
}

struct PairCase {
    const char* name;
    std::string a;
    std::string b;
    bool merge;

    // Names the case in test output instead of dumping its bytes.
    friend void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
};

const PairCase kPairs[] = {
    {"asciiCase", "/usr/Bin/Foo", "/usr/bin/foo", true},
    {"windowsPathCase", "C:\\A\\X.EXE", "c:\\a\\x.exe", true},
    {"accentedCase", "/Ära", "/ära", true},
    {"greekCase", "/ΣΟΦΙΑ", "/σοφια", true},
    {"fullWidthCase", "/ｔｏｏｌ", "/ＴＯＯＬ", true},
    {"otherPath", "C:\\A\\X.EXE", "C:\\A\\Y.EXE", false},
    {"accent", "/a/resume", "/a/résumé", false},
    // é as one code point and as e with a combining acute accent.
    {"nfcAndNfd", "/caf\u00E9", "/cafe\u0301", false},
    {"nfcAndNfdCase", "/CAF\u00C9", "/cafe\u0301", false},
    // が as one code point and as か with a combining voiced mark.
    {"kanaNfcAndNfd", "/\u304C", "/\u304B\u3099", false},
    {"hangulNfcAndNfd", "/\uD55C", "/\u1112\u1161\u11AB", false},
    {"fullAndHalfWidthLetters", "/ＡＢ", "/AB", false},
    {"fullAndHalfWidthDigit", "/１", "/1", false},
    {"halfAndFullWidthKana", "/ｱ", "/ア", false},
    {"hiraganaAndKatakana", "/あ", "/ア", false},
    // The same reading, き, in kana and in kanji.
    {"kanaAndKanji", "/き", "/木", false},
    {"ligature", "/ﬁle", "/file", false},
    {"punctuation", "/a-b", "/ab", false},
    {"trailingBlank", "/a", "/a ", false},
};

struct UserLocaleCase {
    const char* name;
    const char* locale;

    // Names the case in test output instead of dumping its bytes.
    friend void PrintTo(const UserLocaleCase& c, std::ostream* os) { *os << c.name; }
};

// Only a difference of case merges two names, in every locale a user is
// likely to have: each other difference names another file on Linux. One test
// per locale runs the whole table of pairs.
class CollatorPairTest : public testing::TestWithParam<UserLocaleCase> {};

TEST_P(CollatorPairTest, MergesOnlyADifferenceOfCase) {
    const char* locale = GetParam().locale;
    // A start under the locale: both built from the environment, as at start.
    const test::GeneratedLocales installed;
    const test::ScopedVariable all("LC_ALL", locale);
    const TextRules text = TextRules::Host();
    ASSERT_EQ(text.Charset(), "UTF-8") << locale;
    const auto collator = LocaleCollator::ForUser(text);
    for (const PairCase& c : kPairs) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(collator->Compare(c.a, c.b) == 0, c.merge);
        EXPECT_EQ(collator->Compare(c.b, c.a) == 0, c.merge);
        EXPECT_EQ(collator->Compare(c.a, c.b), -collator->Compare(c.b, c.a));
    }
}

INSTANTIATE_TEST_SUITE_P(UserLocales, CollatorPairTest,
                         testing::Values(UserLocaleCase{"japaneseUtf8", "ja_JP.UTF-8"},
                                         UserLocaleCase{"englishUtf8", "en_US.UTF-8"},
                                         UserLocaleCase{"cUtf8", "C.UTF-8"}),
                         test::CaseName{});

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

// What case means depends on the language (and on the charset the bytes are in).
TEST_P(CollatorEqualityTest, OnlyCaseIsIgnored) {
    const EqualityCase& c = GetParam();
    const test::GeneratedLocales installed;
    const LocaleCollator collator(c.locale, TextRules::ForLocale(c.locale));
    EXPECT_EQ(collator.Compare(c.a, c.b) == 0, c.equal);
    EXPECT_EQ(collator.Compare(c.b, c.a) == 0, c.equal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CollatorEqualityTest,
    testing::Values(
        EqualityCase{"posixPathCase", "C", "/usr/Bin/Foo", "/usr/bin/foo", true},
        EqualityCase{"sharpS", "de_DE.UTF-8", "/straße", "/strasse", false},
        EqualityCase{"shiftJisCase", "ja_JP.SJIS", "/\x82\x60", "/\x82\x81", true}, // Ａ, ａ
        EqualityCase{"shiftJisHalfAndFullWidth", "ja_JP.SJIS", "/\xB1", "/\x83\x41", false},
        EqualityCase{"turkishDotlessI", "tr_TR.UTF-8", "/I", "/ı", true},
        EqualityCase{"turkishDottedI", "tr_TR.UTF-8", "/I", "/i", false}),
    test::CaseName{});

TEST(LocaleCollatorTest, OrdersByTheLocaleIgnoringCase) {
    const LocaleCollator english("en_US.UTF-8", TextRules::Posix());
    // Bytes would put "Banana" first.
    EXPECT_LT(english.Compare("apple", "Banana"), 0);
    EXPECT_LT(english.Compare("Banana", "cherry"), 0);
    EXPECT_LT(english.Compare("/ä", "/z"), 0);
    // Swedish sorts ä after z.
    const LocaleCollator swedish("sv_SE.UTF-8", TextRules::Posix());
    EXPECT_GT(swedish.Compare("/ä", "/z"), 0);
    // Japanese: kana before kanji, hiragana before katakana of the same sound.
    const LocaleCollator japanese("ja_JP.UTF-8", TextRules::Posix());
    EXPECT_LT(japanese.Compare("/か", "/漢"), 0);
    EXPECT_LT(japanese.Compare("/あ", "/ア"), 0);
    EXPECT_GT(japanese.Compare("/イ", "/あ"), 0);
    // Both spellings of é sort as é does, between d and z, though their code
    // points differ; they are apart only from each other.
    for (const char* e : {"/caf\u00E9", "/cafe\u0301"}) {
        EXPECT_GT(english.Compare(e, "/cafd"), 0) << e;
        EXPECT_LT(english.Compare(e, "/cafz"), 0) << e;
        EXPECT_LT(english.Compare(e, "/CAFZ"), 0) << e;
    }
}

TEST(LocaleCollatorTest, UndecodableBytesStayApartAndOrderConsistently) {
    const LocaleCollator collator("en_US.UTF-8", TextRules::Posix());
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
                                           std::string("\0x", 2),
                                           std::string("\0", 1),
                                           std::string("\x01\xFF", 2),
                                           "caf\u00E9",
                                           "cafe\u0301",
                                           "CAFE\u0301",
                                           "cafe\u0301\xFF"};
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
    const LocaleCollator collator("ja_JP.UTF-8", TextRules::Posix());
    std::string a;
    for (int i = 0; i < 85; ++i) {
        a += "漢";
    }
    EXPECT_EQ(collator.Compare(a + "A", a + "a"), 0);
    EXPECT_LT(collator.Compare(a + "a", a + "b"), 0);
}

} // namespace
} // namespace zolt
