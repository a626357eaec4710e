/*
 * Checks how a list of command-line words is turned into an action and, for a refusal, one line of
 * text. A table of cases feeds a parameterized test, which reads each list afresh and compares
 * both results, so the cases share no state and can run in any order. The table fixes how options,
 * operands and errors rank against each other, and a separate test ties the usage text to the
 * option names.
 */
#include "app/ProgramOptions.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {
namespace {

using Action = ProgramOptions::Action;

// The table fills this aggregate by position. A new member belongs at the end with a default,
// otherwise the existing rows would need changing.
struct OptionsCase {
    const char* name;
    // No program name is included: {} is a plain start, while {""} is one empty word. The views
    // refer to string literals, so they stay valid however often a case is copied.
    std::vector<std::string_view> arguments;
    Action action;
    // The line for standard error, for Refuse.
    const char* problem = "";
    // GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown
    // as raw bytes.
    friend void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }
};

class ProgramOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(ProgramOptionsTest, ReadsTheCommandLine) {
    const OptionsCase& c = GetParam();
    const ProgramOptions options = ProgramOptions::Read(c.arguments);
    EXPECT_EQ(options.action, c.action);
    // Compared in full, so the rows pin the quoting as well: a newline inside a word is expected
    // as the four characters \x0a, while bytes above 0x7f come back unchanged.
    EXPECT_EQ(options.problem, c.problem);
}

// Options are judged in order, ahead of operands: {"x", "--help"} gives Help, but {"--bogus",
// "--help"} is refused before help is reached. Edit does not end the reading, so {"--edit",
// "--version"} gives Version. With no name generator here, the tests are numbered, and a row
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramOptionsTest,
    testing::Values(
        OptionsCase{"NoArgumentStarts", {}, Action::Start},
        OptionsCase{"DoubleDashAloneIsNoArgument", {"--"}, Action::Start},
        OptionsCase{"Edit", {"--edit"}, Action::Edit},
        OptionsCase{"EditRepeated", {"--edit", "--edit"}, Action::Edit},
        OptionsCase{"Help", {"--help"}, Action::Help},
        OptionsCase{"Version", {"--version"}, Action::Version},
        OptionsCase{"UniqueAbbreviations", {"--ed", "--e"}, Action::Edit},
        OptionsCase{"AbbreviatedHelp", {"--h"}, Action::Help},
        OptionsCase{"AbbreviatedVersion", {"--vers"}, Action::Version},
        // As GNU programs read them: options first, in order, then operands.
        OptionsCase{"HelpAnswersWhateverFollows", {"--help", "--bogus", "x"}, Action::Help},
        OptionsCase{"HelpAfterAnOperand", {"x", "--help"}, Action::Help},
        OptionsCase{"HelpAfterEdit", {"--edit", "--version"}, Action::Version},
        OptionsCase{"UnknownBeforeHelpRefuses",
                    {"--bogus", "--help"},
                    Action::Refuse,
                    "zolt: unrecognized option '--bogus'; try 'zolt --help'"},
        OptionsCase{"UnknownOptionAfterAnOperand",
                    {"x", "--bogus"},
                    Action::Refuse,
                    "zolt: unrecognized option '--bogus'; try 'zolt --help'"},
        OptionsCase{"LongerThanTheOption",
                    {"--editor"},
                    Action::Refuse,
                    "zolt: unrecognized option '--editor'; try 'zolt --help'"},
        OptionsCase{"NoShortOptions",
                    {"-h"},
                    Action::Refuse,
                    "zolt: unrecognized option '-h'; try 'zolt --help'"},
        OptionsCase{"ToolkitOptionsAreUnknown",
                    {"-platform", "offscreen"},
                    Action::Refuse,
                    "zolt: unrecognized option '-platform'; try 'zolt --help'"},
        OptionsCase{"CaseMatters",
                    {"--Help"},
                    Action::Refuse,
                    "zolt: unrecognized option '--Help'; try 'zolt --help'"},
        OptionsCase{"NoNameAfterTheDashes",
                    {"--=edit"},
                    Action::Refuse,
                    "zolt: unrecognized option '--=edit'; try 'zolt --help'"},
        OptionsCase{"NoValue",
                    {"--edit=yes"},
                    Action::Refuse,
                    "zolt: option '--edit=yes' takes no value; try 'zolt --help'"},
        OptionsCase{"NoValueEvenEmpty",
                    {"--help="},
                    Action::Refuse,
                    "zolt: option '--help=' takes no value; try 'zolt --help'"},
        OptionsCase{
            "AnOperand", {"game"}, Action::Refuse, "zolt: extra operand 'game'; try 'zolt --help'"},
        OptionsCase{"AnOperandBesideEdit",
                    {"--edit", "list.INI"},
                    Action::Refuse,
                    "zolt: extra operand 'list.INI'; try 'zolt --help'"},
        OptionsCase{"TheFirstOperandIsNamed",
                    {"a", "b"},
                    Action::Refuse,
                    "zolt: extra operand 'a'; try 'zolt --help'"},
        OptionsCase{"OneDashIsAnOperand",
                    {"-"},
                    Action::Refuse,
                    "zolt: extra operand '-'; try 'zolt --help'"},
        OptionsCase{"EmptyWordIsAnOperand",
                    {""},
                    Action::Refuse,
                    "zolt: extra operand ''; try 'zolt --help'"},
        OptionsCase{"AfterDoubleDashNothingIsAnOption",
                    {"--", "--help"},
                    Action::Refuse,
                    "zolt: extra operand '--help'; try 'zolt --help'"},
        OptionsCase{"ControlBytesStayOnOneLine",
                    {"a\nb\x1b[2J\x7f"},
                    Action::Refuse,
                    "zolt: extra operand 'a\\x0ab\\x1b[2J\\x7f'; try 'zolt --help'"},
        OptionsCase{"OtherBytesAsTheyAre",
                    {"--\xe7\xb7\xa8\xe9\x9b\x86"},
                    Action::Refuse,
                    "zolt: unrecognized option '--\xe7\xb7\xa8\xe9\x9b\x86'; try 'zolt --help'"}));

// The names are listed by hand, so a new option is checked only once it is added here.
TEST(ProgramOptionsUsageTest, NamesEveryOption) {
    for (const std::string_view option : {"--edit", "--help", "--version"}) {
        // The surrounding spaces make this match a whole name in an indented list: "  --edit " is
        // not found in "  --editor ".
        EXPECT_NE(ProgramOptions::kUsage.find("  " + std::string(option) + " "),
                  std::string_view::npos)
            << option;
    }
    EXPECT_TRUE(ProgramOptions::kUsage.starts_with("Usage: zolt "));
    EXPECT_TRUE(ProgramOptions::kUsage.ends_with("\n"));
}

} // namespace
} // namespace zolt
