/*
 * Checks how the text of a desktop entry becomes a program path with its flags, and which folders
 * are searched for such entries. Each test walks a table of inputs and expected results and prints
 * the input on failure. The Exec rules are tested alone first, then through Parse, whose entry
 * holds the program already cut out of the Exec line.
 */
#include "platform/DesktopEntryFile.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zolt {
namespace {

TEST(DesktopEntryFileTest, ExecProgramUndoesEscapesAndQuoting) {
    // Two layers are undone in order: the escapes of the value, then the quoting. In the raw
    // string case, \\$c\\\\d first becomes \$c\\d and then, inside the quotes, $c\d. An unclosed
    // quote runs to the end of the text.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/usr/bin/vim %F", "/usr/bin/vim"},
        {"htop", "htop"},
        {"  top -d 1", "top"},
        {"\"/opt/my tools/run\" --x %u", "/opt/my tools/run"},
        {"\"/opt/my\\stools/run\" %u", "/opt/my tools/run"},
        {"/opt/my\\stools/run %u", "/opt/my"}, // an escaped blank still separates
        {R"("/opt/a \\"b\\" \\$c\\\\d" %f)", R"(/opt/a "b" $c\d)"},
        {"\"/opt/unclosed quote", "/opt/unclosed quote"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [exec, program] : cases) {
        EXPECT_EQ(DesktopEntryFile::ExecProgram(exec), program) << exec;
    }
}

TEST(DesktopEntryFileTest, ParseReadsTheKeysOfTheEntryGroupOnly) {
    using namespace std::string_literals;
    using Entry = DesktopEntryFile::Entry;
    // Entry lists the program, whether it is an application, whether it is hidden, and the
    // terminal key. A missing Type counts as an application, the first Exec wins, and Terminal
    // accepts "true" and "1" but not "yes".
    const std::vector<std::pair<std::string, std::optional<Entry>>> cases{
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/a b/run\" %F\nTerminal=true\n",
         Entry{"/opt/a b/run", true, false, TerminalKey::True}},
        {"# comment\n[Desktop Entry]\r\nExec = tool\r\nTerminal=1\r\nHidden=true\r\n",
         Entry{"tool", true, true, TerminalKey::True}},
        {"[Desktop Entry]\nType=Link\nTerminal=yes\n", Entry{"", false, false, TerminalKey::False}},
        {"[Desktop Entry]\nExec=first\nExec=second\n[Desktop Action x]\nTerminal=true\n",
         Entry{"first", true, false, TerminalKey::False}},
        {"Exec=tool\nx[Desktop Entry]\nTerminal=true\n", std::nullopt},
        {"", std::nullopt},
        {"[Desktop Entry]\nExec=a\0b\n"s, Entry{"a\0b"s, true, false, TerminalKey::False}},
        // What follows the header on its own line is a line of the group; a
        // key without "=" or with more after its name is no key.
        {"[Desktop Entry]Exec=tool\nTerminal\nTerminal x=true\nTerminal=true\n",
         Entry{"tool", true, false, TerminalKey::True}},
        {"[Desktop Entry]\n\tExec\t=\ttool\t\nType = Application \n",
         Entry{"tool", true, false, TerminalKey::False}},
    };
    for (const auto& [bytes, entry] : cases) {
        EXPECT_EQ(DesktopEntryFile::Parse(bytes), entry) << bytes;
    }
}

TEST(DesktopEntryFileTest, ApplicationFoldersFollowTheXdgVariables) {
    struct Case {
        const char* dataHome;
        const char* dataDirs;
        const char* home;
        std::vector<std::string> folders;
    };
    // Empty variables count as unset. Relative folders are dropped: "/a:relative::/b/" leaves /a
    // and /b/, and a relative data home does not fall back to the home folder.
    const std::vector<Case> cases{
        {nullptr,
         nullptr,
         "/home/u",
         {"/home/u/.local/share/applications", "/usr/local/share/applications",
          "/usr/share/applications"}},
        {"",
         "",
         "/home/u",
         {"/home/u/.local/share/applications", "/usr/local/share/applications",
          "/usr/share/applications"}},
        {"/data",
         "/a:relative::/b/",
         nullptr,
         {"/data/applications", "/a/applications", "/b//applications"}},
        {"relative", "/a", "/home/u", {"/a/applications"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopEntryFile::ApplicationFolders(c.dataHome, c.dataDirs, c.home), c.folders)
            << (c.dataHome ? c.dataHome : "(unset)") << " "
            << (c.dataDirs ? c.dataDirs : "(unset)");
    }
}

} // namespace
} // namespace zolt
