#include "platform/HostCodeset.hpp"

#include "launchlist/edit/EditMessages.hpp"
#include "launchlist/start/StartMessages.hpp"
#include "launchlist/store/Texts.hpp"
#include "support/TestLocales.hpp"
#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace zolt {
namespace {

struct CodesetCase {
    const char* name;
    test::JapaneseLocale locale;
    std::string katakana;  // "アイ" in the codeset
    std::string halfWidth; // "ﾘ"
    std::string invalid;   // a byte the codeset cannot decode
    std::string invalidShown;

    // Names the case in test output instead of dumping its bytes.
    friend void PrintTo(const CodesetCase& c, std::ostream* os) { *os << c.name; }
};

class HostCodesetTest : public testing::TestWithParam<CodesetCase> {};

TEST_P(HostCodesetTest, ConvertsLiteralsToTheLocaleCodesetAndBack) {
    const CodesetCase& c = GetParam();
    const test::GeneratedLocales installed;
    const TextRules text = TextRules::ForLocale(c.locale.name);
    ASSERT_EQ(text.Charset(), c.locale.codeset);

    EXPECT_EQ(HostFromUtf8("アイ", text), c.katakana);
    EXPECT_EQ(HostFromUtf8("ﾘ", text), c.halfWidth);
    EXPECT_EQ(HostFromUtf8("/opt/x", text), "/opt/x");
    EXPECT_EQ(Utf8FromHost(c.katakana + "/" + c.halfWidth, text), "アイ/ﾘ");

    // Nothing is dropped silently: a byte it cannot decode shows as U+FFFD,
    // with what follows still read.
    EXPECT_EQ(Utf8FromHost(c.invalid + "a", text), c.invalidShown + "a");

    // Messages: host bytes of the path, then the literal in the same codeset.
    EXPECT_EQ(Utf8FromHost(StartedMessage(c.katakana, text), text), "アイを起動してみました。");
    EXPECT_EQ(Utf8FromHost(IndexOutOfRangeMessage(0, text), text),
              "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (0)");
    EXPECT_EQ(Utf8FromHost(WriteRefusedMessage("/" + c.katakana, text), text),
              "/アイ に書き込めません");
    EXPECT_EQ(Utf8FromHost(AlreadyRegisteredMessage(text), text),
              "そのファイルはすでに登録されています。");
}

INSTANTIATE_TEST_SUITE_P(
    Japanese, HostCodesetTest,
    // Under UTF-8 the bytes are passed on as they are; Qt shows them as U+FFFD.
    testing::Values(
        CodesetCase{"Utf8", test::kUtf8, "アイ", "ﾘ", "\xFF", "\xFF"},
        CodesetCase{"ShiftJis", test::kShiftJis, "\x83\x41\x83\x43", "\xD8", "\x80", "\uFFFD"},
        CodesetCase{"EucJp", test::kEucJp, "\xA5\xA2\xA5\xA4", "\x8E\xD8", "\xFF", "\uFFFD"}),
    test::CaseName{});

TEST(HostCodesetTest, ACharacterTheCodesetLacksBecomesAQuestionMark) {
    const test::GeneratedLocales installed;
    const TextRules text = TextRules::ForLocale(test::kShiftJis.name);
    ASSERT_EQ(text.Charset(), test::kShiftJis.codeset);
    EXPECT_EQ(HostFromUtf8("a\xF0\x9F\x98\x80"
                           "b",
                           text),
              "a?b"); // an emoji
}

// The C locale's 7-bit codeset cannot hold a file name that is not ASCII, so
// it counts as UTF-8: every byte passes as it is, invalid ones too.
TEST(HostCodesetTest, TheCLocaleLeavesEveryByteAsItIs) {
    const TextRules text = TextRules::ForLocale("C");
    const std::string bytes = "/opt/\xFF\x83\x41アイ";
    EXPECT_EQ(HostFromUtf8(bytes, text), bytes);
    EXPECT_EQ(Utf8FromHost(bytes, text), bytes);
    EXPECT_EQ(StartedMessage("x", text), "xを起動してみました。");
}

// The Windows rules speak code page 932, whatever the host's locale.
TEST(HostCodesetTest, TheWindowsRulesConvertInCodePage932) {
    const TextRules text = TextRules::Windows932();
    EXPECT_EQ(HostFromUtf8("アイ", text), "\x83\x41\x83\x43");
    EXPECT_EQ(Utf8FromHost("C:\\\x95\x5C", text), "C:\\表");
}

} // namespace
} // namespace zolt
