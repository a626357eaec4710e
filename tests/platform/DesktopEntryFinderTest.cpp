/*
 * Checks how a program is matched to a desktop entry and what that entry says about a terminal.
 * The first tests give plain strings to ExecProgram, Parse and ApplicationFolders. The later ones
 * build real folders through EntryTree, write entries into them and ask Find. An empty answer from
 * Find means that no entry speaks for the program, which differs from TerminalKey::False, where an
 * entry was found that does not ask for a terminal.
 */
#include "platform/DesktopEntryFinder.hpp"

#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {
namespace {

TEST(DesktopEntryFinderTest, ExecProgramUndoesEscapesAndQuoting) {
    // Two layers are undone in order: the escapes of the value, then the quoting of the command.
    // In the raw string row, two backslashes and a quote first become one backslash and a quote,
    // then a bare quote; four backslashes before d end as one. Since \s turns into a blank before
    // the line is split, it survives inside quotes but cuts the unquoted path to /opt/my. An
    // unclosed quote runs to the end.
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
        EXPECT_EQ(DesktopEntryFinder::ExecProgram(exec), program) << exec;
    }
}

TEST(DesktopEntryFinderTest, ParseReadsTheKeysOfTheEntryGroupOnly) {
    using namespace std::string_literals;
    using Entry = DesktopEntryFinder::Entry;
    // Entry holds the unescaped program, whether it is an application, whether it is hidden, and
    // the terminal key. A missing Type still counts as an application. Terminal accepts "true" and
    // "1", while "yes" reads as False. Of two Exec lines the first wins, and without the group
    // header there is no entry at all. The s suffix in the last row keeps the zero byte, where a
    // plain literal would end.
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
    };
    for (const auto& [bytes, entry] : cases) {
        EXPECT_EQ(DesktopEntryFinder::Parse(bytes), entry) << bytes;
    }
}

TEST(DesktopEntryFinderTest, ApplicationFoldersFollowTheXdgVariables) {
    struct Case {
        const char* dataHome;
        const char* dataDirs;
        const char* home;
        std::vector<std::string> folders;
    };
    // An empty variable counts as unset and brings the defaults. Relative and empty items are
    // dropped, so "/a:relative::/b/" leaves two folders, the second with a doubled slash because
    // nothing is normalized. A relative data home is dropped too, without falling back to the one
    // below home.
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
        EXPECT_EQ(DesktopEntryFinder::ApplicationFolders(c.dataHome, c.dataDirs, c.home), c.folders)
            << (c.dataHome ? c.dataHome : "(unset)") << " "
            << (c.dataDirs ? c.dataDirs : "(unset)");
    }
}

// Two applications folders (home first, then system), a bin folder for PATH,
// and the program the entries are about.
class EntryTree {
public:
    EntryTree() {
        for (const char* folder : {"home/applications", "system/applications", "bin", "other"}) {
            std::filesystem::create_directories(dir / folder);
        }
        for (const std::string& file : {program, other}) {
            // Both files get the same content and execute bits, so only their paths tell them
            // apart.
            test::WriteBytes(file, "#!/bin/sh\n");
            ::chmod(file.c_str(), 0755);
        }
    }

    void Entry(const std::string& relative, const std::string& text) const {
        const std::filesystem::path file = dir / relative;
        // Lets a case place its entry in a subfolder, such as vendor, that the constructor did not
        // make.
        std::filesystem::create_directories(file.parent_path());
        test::WriteBytes(file.string(), text);
    }

    [[nodiscard]] std::optional<TerminalKey> Find(const std::string& which) const {
        // A new finder for each call, so entries written between two calls are seen by the second.
        return DesktopEntryFinder({dir / "home/applications", dir / "system/applications"})
            .Find(which, (dir / "bin").c_str());
    }

    // Must stay the first member: the two paths below are built from it, and members are
    // initialized in the order of their declaration.
    test::TempDir dir;
    std::string program = dir / "bin/tool";
    std::string other = dir / "other/tool"; // same name, another file
};

// The second argument replaces the Terminal line rather than adding to it, and brings its own line
// ends. Passing "" gives an entry without the key.
std::string Desktop(const std::string& exec, const std::string& more = "Terminal=true\n") {
    return "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + exec + "\n" + more;
}

TEST(DesktopEntryFinderTest, AnEntryNamesTheProgramByPathOrByNameOnPath) {
    struct Case {
        const char* name;
        const char* file;
        // A function rather than a finished text, because the temporary folder's path is known
        // only once the tree exists. The lambdas capture nothing and so convert to this pointer.
        std::string (*text)(const EntryTree& tree);
        std::optional<TerminalKey> expected;
    };
    // Rows that expect no answer still mostly carry Terminal=true, so an entry matched by mistake
    // would show as True. In relativePath, "bin/tool" is neither an absolute path nor a bare name,
    // so it matches nothing.
    const std::vector<Case> cases{
        {"absolutePath", "system/applications/a.desktop",
         [](const EntryTree& t) { return Desktop(t.program + " %F"); }, TerminalKey::True},
        {"bareNameOnPath", "system/applications/a.desktop",
         [](const EntryTree&) { return Desktop("tool %U"); }, TerminalKey::True},
        {"quotedPath", "system/applications/a.desktop",
         [](const EntryTree& t) { return Desktop("\"" + t.program + "\" %u"); }, TerminalKey::True},
        {"terminalFalse", "system/applications/a.desktop",
         [](const EntryTree&) { return Desktop("tool", "Terminal=false\n"); }, TerminalKey::False},
        {"noTerminalKey", "system/applications/a.desktop",
         [](const EntryTree&) { return Desktop("tool", ""); }, TerminalKey::False},
        {"spacesAroundEquals", "system/applications/a.desktop",
         [](const EntryTree&) {
             return std::string("[Desktop Entry]\nExec = tool\nTerminal = true\n");
         },
         TerminalKey::True},
        {"crlfLines", "system/applications/a.desktop",
         [](const EntryTree&) {
             return std::string("[Desktop Entry]\r\nExec=tool\r\nTerminal=true\r\n");
         },
         TerminalKey::True},
        {"inSubfolder", "system/applications/vendor/a.desktop",
         [](const EntryTree&) { return Desktop("tool"); }, TerminalKey::True},
        {"sameNameElsewhere", "system/applications/a.desktop",
         [](const EntryTree& t) { return Desktop(t.other); }, std::nullopt},
        {"relativePath", "system/applications/a.desktop",
         [](const EntryTree&) { return Desktop("bin/tool"); }, std::nullopt},
        {"notAnApplication", "system/applications/a.desktop",
         [](const EntryTree&) {
             return std::string("[Desktop Entry]\nType=Link\nExec=tool\nTerminal=true\n");
         },
         std::nullopt},
        {"hidden", "system/applications/a.desktop",
         [](const EntryTree&) { return Desktop("tool", "Terminal=true\nHidden=true\n"); },
         std::nullopt},
        {"keysOfLaterGroupsIgnored", "system/applications/a.desktop",
         [](const EntryTree& t) {
             // The entry's own group names the other file, and only the later action group names
             // the tool. Reading on past the second header would not go unnoticed.
             return "[Desktop Entry]\nExec=" + t.other +
                    "\n[Desktop Action new]\nExec=tool\nTerminal=true\n";
         },
         std::nullopt},
        {"keysBeforeTheGroupIgnored", "system/applications/a.desktop",
         [](const EntryTree& t) { return "Exec=tool\n[Desktop Entry]\nExec=" + t.other + "\n"; },
         std::nullopt},
        {"otherKeysEndingInExecIgnored", "system/applications/a.desktop",
         [](const EntryTree& t) {
             // If any of the first three lines were taken for Exec it would name the tool, and as
             // the first Exec wins, the answer would be True. The last line names the other file.
             return "[Desktop Entry]\nTryExec=tool\nExec[de]=tool\n#Exec=tool\n Exec =" + t.other +
                    "\nTerminal=true\n";
         },
         std::nullopt},
        {"notDesktopSuffix", "system/applications/a.txt",
         [](const EntryTree&) { return Desktop("tool"); }, std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, so that no entry of an earlier one can answer.
        EntryTree tree;
        tree.Entry(c.file, c.text(tree));
        EXPECT_EQ(tree.Find(tree.program), c.expected) << c.name;
    }
}

TEST(DesktopEntryFinderTest, EarlierFoldersWinAndHideEntriesOfTheSameId) {
    {
        EntryTree t;
        // The two files have different IDs, so neither hides the other. The order of the folders
        // alone makes False win.
        t.Entry("home/applications/a.desktop", Desktop("tool", "Terminal=false\n"));
        t.Entry("system/applications/b.desktop", Desktop("tool", "Terminal=true\n"));
        EXPECT_EQ(t.Find(t.program), TerminalKey::False);
    }
    {
        // The home folder's a.desktop, about another program, hides the
        // system's a.desktop; vendor/b.desktop and vendor-b.desktop share an ID.
        EntryTree t;
        t.Entry("home/applications/a.desktop", Desktop("/bin/sh"));
        t.Entry("system/applications/a.desktop", Desktop("tool"));
        // A hidden entry gives no answer itself but still claims its ID. If it were merely
        // skipped, the system's vendor/b.desktop would match and give True.
        t.Entry("home/applications/vendor-b.desktop", Desktop("tool", "Hidden=true\n"));
        t.Entry("system/applications/vendor/b.desktop", Desktop("tool"));
        EXPECT_EQ(t.Find(t.program), std::nullopt);
    }
}

// Links back to a folder already on the way make every walk through them the
// same folder again: sixteen links to "." beside links to the folder above
// would cost 16^8 listings if each way were walked. Each real folder is
// walked once, and what lies past the loops is still found.
TEST(DesktopEntryFinderTest, LinkLoopsAreWalkedOnce) {
    EntryTree t;
    const std::string apps = t.dir / "home/applications";
    for (int i = 0; i < 16; ++i) {
        // A relative target is resolved from the folder that holds the link: "." is the
        // applications folder itself, and ".." is home, which contains it.
        std::filesystem::create_symlink(".", apps + "/self" + std::to_string(i));
        std::filesystem::create_symlink("..", apps + "/up" + std::to_string(i));
    }
    std::filesystem::create_directories(apps + "/zz-vendor");
    std::filesystem::create_symlink("..", apps + "/zz-vendor/back");
    // With no entry written yet, the walk has to visit everything and still come to an end.
    EXPECT_EQ(t.Find(t.program), std::nullopt);
    t.Entry("home/applications/zz-vendor/a.desktop", Desktop("tool", "Terminal=false\n"));
    EXPECT_EQ(t.Find(t.program), TerminalKey::False);
}

// An Exec's bare name is looked up in PATH's absolute folders alone: an empty
// or relative entry would find it in whatever folder Zolt was started from.
TEST(DesktopEntryFinderTest, AnExecIsNeverFoundInTheWorkingFolder) {
    EntryTree t;
    t.Entry("system/applications/a.desktop", Desktop("tool"));
    // The working folder belongs to the whole process. Answers are collected first and checked
    // only after it is restored, so a failed check cannot leave later tests in the wrong place.
    const auto oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(t.dir / "bin");
    const DesktopEntryFinder finder({t.dir / "system/applications"});
    std::vector<std::optional<TerminalKey>> found;
    // The first three would find the tool if they meant the working folder, which is now bin. The
    // relative "bin" cannot match from inside bin, so it is tried again below from the folder
    // above.
    for (const char* path : {"", ".", ":", "bin"}) {
        found.push_back(finder.Find(t.program, path));
    }
    std::filesystem::current_path(t.dir.path());
    found.push_back(finder.Find(t.program, "bin"));
    std::filesystem::current_path(oldCwd);
    for (const auto& key : found) {
        EXPECT_EQ(key, std::nullopt);
    }
    std::string withEmptyEntry = t.dir / "bin";
    // The leading colon makes an empty first item, which must be passed over without giving up the
    // absolute folder after it.
    withEmptyEntry.insert(withEmptyEntry.begin(), ':');
    EXPECT_EQ(finder.Find(t.program, withEmptyEntry.c_str()), TerminalKey::True);
}

TEST(DesktopEntryFinderTest, AnEntryMayNameTheFileALinkLeadsTo) {
    EntryTree t;
    const std::string link = t.dir / "bin/tool-alias";
    ASSERT_EQ(::symlink(t.program.c_str(), link.c_str()), 0);
    // The entry names the real file while the question names the link, so comparing the two paths
    // as text would not match them.
    t.Entry("system/applications/a.desktop", Desktop(t.program));
    EXPECT_EQ(t.Find(link), TerminalKey::True);
    EXPECT_EQ(t.Find(t.dir / "bin/missing"), std::nullopt);
}

} // namespace
} // namespace zolt
