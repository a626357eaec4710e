/*
 * Checks, without starting a process, what a plan makes of an entry: the file to run and its
 * words, a terminal wrapped around both, or the reason nothing starts. A PlanCase changes the
 * installed system held in a TableFacts, whose Plan turns the table into an in-memory tree and
 * readers backed by the same table, and the whole resulting Command is compared. The later tests
 * take single steps by themselves: splitting words, finding and judging the helper, recognising
 * display libraries and encoding words. Expected terminal words are built with HexWord::Encode, so
 * the plan cases rest on the HexWord test at the end.
 */
#include "launchlist/start/StartPlan.hpp"

#include "launchlist/start/HexWord.hpp"
#include "support/MemoryTree.hpp"
#include "support/TestNames.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace zolt {
namespace {

// Facts as a table: which paths name files, what PATH finds, what each file
// is and what desktop entries say. It answers and decides nothing: a plan
// walks a tree made of it with the program's own walk.
struct TableFacts {
    // Joined with the keys of programs when the tree is built, so a path set in either one becomes
    // a file.
    std::set<std::string> files;
    // A path listed here becomes a folder even if files or programs names it too.
    std::set<std::string> folders;
    // The tree gets the path on the right, and PATH gets its folder. The key serves only to erase
    // an entry again and to order the folders, so it should equal the last part of its path.
    std::map<std::string, std::string> onPath;
    // The executable flag here also sets the mode in the tree, 0755 or 0644, so the reader and the
    // tree agree about a file.
    std::map<std::string, ProgramFacts> programs;
    std::map<std::string, TerminalKey> desktopEntries;
    // With this value the helper candidates are /usr/bin/zolt-exec and then
    // /usr/libexec/zolt/zolt-exec, the second being kHelper.
    std::string programFolder = "/usr/bin";
    // A folder PATH names before those of onPath.
    std::string pathFirst;
    // Owners of steps on the way to a path other than root's 0755 ("/usr" or
    // "/usr/libexec/zolt/zolt-exec"); no links.
    std::map<std::string, Ownership> owners;
    // The id the tree's user has. Cases use it for what the user owns and 2000 for what somebody
    // else owns.
    static constexpr uid_t kUser = test::MemoryTree::kUser;

    // A file that names itself and is what facts say.
    void File(const std::string& path, ProgramFacts facts) {
        files.insert(path);
        programs[path] = std::move(facts);
    }

    // Builds a fresh tree for each call, so changes made to the table between two calls take
    // effect. Built refers back to this table and lives until the plan is made.
    [[nodiscard]] StartPlan::Command Plan(std::string_view entry) const {
        const Built built(*this);
        return StartPlan::Plan(entry, built.facts, built.Services());
    }
    // Asks about one path alone, without an entry or a terminal, over the same kind of tree as
    // Plan.
    [[nodiscard]] bool SafeHelper(const std::string& path) const {
        const Built built(*this);
        return StartPlan::IsSafeHelperPath(path, built.facts, built.Services());
    }

private:
    // Keeps a reference to the table, as Entries does, so neither may outlive it.
    class Programs final : public ProgramReader {
    public:
        explicit Programs(const TableFacts& table) : table_(table) {}
        [[nodiscard]] ProgramFacts Read(const Arrival& file) const override {
            const auto it = table_.programs.find(file.path());
            // A file without an entry gets default facts rather than an error, so a case must list
            // each file whose kind matters.
            return it == table_.programs.end() ? ProgramFacts{} : it->second;
        }

    private:
        const TableFacts& table_;
    };

    class Entries final : public DesktopEntries {
    public:
        explicit Entries(const TableFacts& table) : table_(table) {}
        // The first argument plays no part: the answer depends on the path the walk arrived at,
        // and no entry is told apart from an entry that says True or False.
        [[nodiscard]] std::optional<TerminalKey> Find(const std::string&,
                                                      const Arrival& program) const override {
            const auto it = table_.desktopEntries.find(program.path());
            return it == table_.desktopEntries.end() ? std::nullopt
                                                     : std::optional<TerminalKey>(it->second);
        }

    private:
        const TableFacts& table_;
    };

    // The table as a tree: every absolute file (executable as its facts
    // say), every file PATH finds in a PATH of their folders, the owners
    // given. Relative files stand for the working folder's: no walk finds
    // them.
    struct Built {
        // The order of the steps matters: files and folders first, then what PATH finds, and
        // owners last, so that an owner given by a case replaces the root ownership set before it.
        explicit Built(const TableFacts& table) : programs(table), entries(table) {
            // A path listed in files without program facts counts as not executable and gets 0644.
            const auto executable = [&table](const std::string& path) {
                const auto it = table.programs.find(path);
                return it != table.programs.end() && it->second.executable;
            };
            // Kept until the owners are applied, where it tells files from folders.
            std::set<std::string> all = table.files;
            for (const auto& [path, facts] : table.programs) {
                all.insert(path);
            }
            for (const std::string& path : all) {
                // Leaving relative paths out means a plan that tried to walk to one would find
                // nothing, whatever the table says about it.
                if (path.starts_with('/') && !table.folders.contains(path)) {
                    tree.Add(path, Ownership{0, executable(path) ? 0755U : 0644U});
                }
            }
            for (const std::string& folder : table.folders) {
                // The trailing slash marks the path as a folder for the tree. The owners below use
                // the same mark.
                tree.Add(folder + "/", Ownership{0, 0755});
            }
            std::string path;
            for (const auto& [name, file] : table.onPath) {
                // Executable whatever programs says, so a terminal needs no program facts to be
                // found on PATH.
                tree.Add(file, Ownership{0, 0755});
                const std::string folder = file.substr(0, file.rfind('/'));
                // Several programs in one folder name it once: konsole and xterm, both in
                // /usr/bin, give the PATH "/usr/bin".
                if (path.find(folder) == std::string::npos) {
                    path += (path.empty() ? "" : ":") + folder;
                }
            }
            if (!table.pathFirst.empty()) {
                // The colon is added only between two parts. A trailing one would make an empty
                // PATH element, which by POSIX means the working folder. With pathFirst
                // "/home/o/bin" and the usual terminal the result is "/home/o/bin:/usr/bin".
                path = table.pathFirst + (path.empty() ? "" : ":") + path;
            }
            for (const auto& [step, ownership] : table.owners) {
                // A step that is a known file keeps its name, and any other is taken for a folder:
                // kHelper stays as it is, "/usr/libexec" becomes "/usr/libexec/". A file known
                // from onPath alone is not in this set, so list it with File before giving it an
                // owner.
                tree.Add(all.contains(step) ? step : step + "/", ownership);
            }
            facts = {path, table.programFolder, tree.User()};
        }
        [[nodiscard]] StartServices Services() const { return {tree, programs, entries}; }

        test::MemoryTree tree{test::MemoryTree::Style::Posix};
        Programs programs;
        Entries entries;
        StartFacts facts;
    };
};

// Needs no display library, so by itself it calls for a terminal.
const ProgramFacts kTool{true, ProgramFormat::NativeElf, {"libc.so.6"}};
// One display library among the needed ones is enough for a direct start.
const ProgramFacts kViewer{true, ProgramFormat::NativeElf, {"libX11.so.6", "libc.so.6"}};
// Has no libraries to judge by: the format alone asks for a terminal.
const ProgramFacts kScript{true, ProgramFormat::Script, {}};
// Neither native ELF nor a script. It is planned as a direct start, which leaves the verdict to
// the kernel.
const ProgramFacts kOther{true, ProgramFormat::Other, {}};
const std::string kHelper = "/usr/libexec/zolt/zolt-exec";

// Nothing starts, for this reason.
StartPlan::Command Fails(StartFailure failure) {
    // A failed plan has an empty file and no words, so comparing whole Commands also catches a
    // plan that fails but still names something to run.
    return {{}, {}, failure};
}

// An installed system: x-terminal-emulator and the helper where an install
// in /usr puts it.
TableFacts Installed() {
    // Cases start from this and take away or add what they are about, so a change here reaches
    // every PlanCase.
    TableFacts facts;
    facts.onPath["x-terminal-emulator"] = "/usr/bin/x-terminal-emulator";
    facts.File(kHelper, kTool);
    return facts;
}

// The terminal form: terminal words, the helper, then every word encoded.
std::vector<std::string> InTerminal(std::vector<std::string> terminal, const std::string& file,
                                    const std::vector<std::string>& argv,
                                    const std::string& helper = kHelper) {
    // The terminal's own name and option and the helper's path stay readable, since the terminal
    // acts on them.
    terminal.push_back(helper);
    // The file comes before the argument vector because the two can differ. For "tool -x" found in
    // /usr/bin the file is /usr/bin/tool while the vector starts with "tool", giving x746f6f6c and
    // x2d78 after the encoded path.
    terminal.push_back(HexWord::Encode(file));
    for (const std::string& word : argv) {
        terminal.push_back(HexWord::Encode(word));
    }
    return terminal;
}

// One entry, the changes to the installed system it is planned on, and the whole Command expected.
struct PlanCase {
    const char* name;
    std::string entry;
    // A plain function pointer, so the lambdas in the tables cannot capture. They can still use
    // kBlank and kOdd, which are namespace constants.
    void (*arrange)(TableFacts& facts);
    StartPlan::Command expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name when a case fails,
// instead of the bytes of the struct.
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

// Shared by the four tables below, which all run the one test body.
class StartPlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(StartPlanTest, PlansTheStart) {
    TableFacts facts = Installed();
    // Runs on a copy made for this case, so erasing the terminal or the helper in one case does
    // not reach the next.
    GetParam().arrange(facts);
    EXPECT_EQ(facts.Plan(GetParam().entry), GetParam().expected);
}

// The blank makes the two readings differ: unquoted it is found only if the whole entry is tried
// as one file, and with arguments it needs quotes.
const std::string kBlank = "/opt/my tools/tool";
// Both kinds of quote, blanks, a command substitution, an equals sign and the byte 0xff, which
// cannot occur in UTF-8. The last part is "-e", which alone would look like a terminal's option.
const std::string kOdd = "/opt/it's \"q\" $(touch x) k=v \xff/-e";

// How an entry becomes a file and words: the whole entry as one file, a quoted first word, a bare
// name looked up on PATH, and the reason given when none of these leads to a program.
INSTANTIATE_TEST_SUITE_P(
    Command, StartPlanTest,
    testing::Values(
        PlanCase{"wholeEntryNamesAFile",
                 kBlank,
                 [](TableFacts& f) { f.File(kBlank, kTool); },
                 {"/usr/bin/x-terminal-emulator",
                  InTerminal({"x-terminal-emulator", "-e"}, kBlank, {kBlank})}},
        PlanCase{"wholeEntryWithEveryAwkwardByte",
                 kOdd,
                 [](TableFacts& f) { f.File(kOdd, kScript); },
                 {"/usr/bin/x-terminal-emulator",
                  InTerminal({"x-terminal-emulator", "-e"}, kOdd, {kOdd})}},
        PlanCase{"quotedFirstWordAndArgumentsThatLookLikeOptionsOrShell",
                 "\"" + kBlank + "\" --help -e \"\" 0 -- \"x  y\" $(touch F) a;b $HOME * it's",
                 [](TableFacts& f) { f.programs[kBlank] = kTool; },
                 {"/usr/bin/x-terminal-emulator",
                  InTerminal({"x-terminal-emulator", "-e"}, kBlank,
                             {kBlank, "--help", "-e", "", "0", "--", "x  y", "$(touch", "F)", "a;b",
                              "$HOME", "*", "it's"})}},
        PlanCase{"bareNameFromPath",
                 "tool -x",
                 [](TableFacts& f) {
                     // Where PATH finds the name and what lies there are separate facts, so a case
                     // sets both. The first word stays "tool" as typed, although the file is the
                     // full path.
                     f.onPath["tool"] = "/usr/bin/tool";
                     f.programs["/usr/bin/tool"] = kTool;
                 },
                 {"/usr/bin/x-terminal-emulator",
                  InTerminal({"x-terminal-emulator", "-e"}, "/usr/bin/tool", {"tool", "-x"})}},
        // A path from the working folder names whatever whoever chose that
        // folder put there: no start, as for a bare name not on PATH.
        PlanCase{"relativePathStartsNothing", "bin/../tool a",
                 [](TableFacts& f) { f.programs["bin/../tool"] = kTool; },
                 Fails(StartFailure::NotFullPath)},
        PlanCase{"relativeWholeEntryStartsNothing", "bin/my tool",
                 [](TableFacts& f) { f.File("bin/my tool", kTool); },
                 Fails(StartFailure::NotFullPath)},
        PlanCase{"dotSlashStartsNothing", "./tool", [](TableFacts& f) { f.File("./tool", kTool); },
                 Fails(StartFailure::NotFullPath)},
        PlanCase{"quotedDotSlashStartsNothing", "\"./tool\" -x",
                 [](TableFacts& f) { f.File("./tool", kTool); }, Fails(StartFailure::NotFullPath)},
        PlanCase{"relativeArgumentsAreTheProgramsOwn",
                 "tool ./data sub/file",
                 [](TableFacts& f) {
                     f.onPath["tool"] = "/usr/bin/tool";
                     // A window program, so the plan is a direct start and the arguments can be
                     // compared as plain text.
                     f.programs["/usr/bin/tool"] = kViewer;
                 },
                 {"/usr/bin/tool", {"tool", "./data", "sub/file"}}},
        // A bare name is looked up on PATH alone, as execvp does, even when a
        // file of that name lies in the working folder (whoever chose it).
        PlanCase{"bareNameIsNeverAFileOfTheWorkingFolder",
                 "tool",
                 [](TableFacts& f) {
                     f.File("tool", kTool);
                     f.onPath["tool"] = "/usr/bin/tool";
                     // Deliberately another kind than the file of the working folder: had the plan
                     // judged that one, a terminal would show up in the result.
                     f.programs["/usr/bin/tool"] = kViewer;
                 },
                 {"/usr/bin/tool", {"tool"}}},
        PlanCase{"bareNameOnlyInTheWorkingFolder", "tool",
                 [](TableFacts& f) { f.File("tool", kTool); }, Fails(StartFailure::NotOnPath)},
        PlanCase{"bareNameWithBlankOnlyInTheWorkingFolder", "my tool",
                 [](TableFacts& f) { f.File("my tool", kTool); }, Fails(StartFailure::NotOnPath)},
        PlanCase{"emptyEntry", "", [](TableFacts&) {}, Fails(StartFailure::NoSuchFile)},
        PlanCase{"onlyBlanks", "  \t ", [](TableFacts&) {}, Fails(StartFailure::NoSuchFile)},
        PlanCase{"emptyFirstWord", "\"\" tool", [](TableFacts&) {},
                 Fails(StartFailure::NoSuchFile)},
        PlanCase{"notOnPath", "tool", [](TableFacts&) {}, Fails(StartFailure::NotOnPath)},
        PlanCase{"missingPath", "/opt/tool a", [](TableFacts&) {}, Fails(StartFailure::NoSuchFile)},
        PlanCase{"folder", "/opt/tools", [](TableFacts& f) { f.folders.insert("/opt/tools"); },
                 Fails(StartFailure::NoSuchFile)}),
    test::CaseName{});

// Only what the user may execute starts: a file without the execute bit is
// neither started nor handed to a terminal, whose fallback would give it to a
// shell.
INSTANTIATE_TEST_SUITE_P(
    Executable, StartPlanTest,
    testing::Values(
        PlanCase{"elfWithoutExecuteBit", "/opt/tool",
                 [](TableFacts& f) {
                     // The false flag also gives the file mode 0644 in the tree. Apart from it
                     // this file is like kTool, so the flag alone turns a terminal start into a
                     // failure.
                     f.File("/opt/tool", {false, ProgramFormat::NativeElf, {"libc.so.6"}});
                 },
                 Fails(StartFailure::NotExecutable)},
        PlanCase{"scriptWithoutExecuteBit", "/opt/run.sh",
                 [](TableFacts& f) {
                     f.File("/opt/run.sh", {false, ProgramFormat::Script, {}});
                 },
                 Fails(StartFailure::NotExecutable)},
        PlanCase{"windowProgramWithoutExecuteBit", "/opt/viewer -x",
                 [](TableFacts& f) {
                     // This kind would start directly, which shows that the check comes before the
                     // choice between window and terminal and not just on the way to a terminal.
                     f.File("/opt/viewer", {false, ProgramFormat::NativeElf, {"libX11.so.6"}});
                 },
                 Fails(StartFailure::NotExecutable)},
        PlanCase{"otherExecutableStartsDirectly",
                 "/opt/blob a",
                 [](TableFacts& f) { f.programs["/opt/blob"] = kOther; },
                 {"/opt/blob", {"/opt/blob", "a"}}}),
    test::CaseName{});

// What decides between a direct start and a terminal. A desktop entry outweighs libraries and
// format, except for a file that is neither ELF nor script.
INSTANTIATE_TEST_SUITE_P(
    WindowOrTerminal, StartPlanTest,
    testing::Values(
        PlanCase{"windowProgramStartsDirectly",
                 "/opt/viewer --big",
                 [](TableFacts& f) { f.programs["/opt/viewer"] = kViewer; },
                 {"/opt/viewer", {"/opt/viewer", "--big"}}},
        PlanCase{"scriptGetsATerminal",
                 "/opt/run.sh",
                 [](TableFacts& f) { f.File("/opt/run.sh", kScript); },
                 {"/usr/bin/x-terminal-emulator",
                  InTerminal({"x-terminal-emulator", "-e"}, "/opt/run.sh", {"/opt/run.sh"})}},
        PlanCase{"desktopEntryTerminalTrueOverDisplayLibrary",
                 "/opt/viewer",
                 [](TableFacts& f) {
                     f.File("/opt/viewer", kViewer);
                     // Against the libX11 dependency, which without the entry would mean a direct
                     // start.
                     f.desktopEntries["/opt/viewer"] = TerminalKey::True;
                 },
                 {"/usr/bin/x-terminal-emulator",
                  InTerminal({"x-terminal-emulator", "-e"}, "/opt/viewer", {"/opt/viewer"})}},
        PlanCase{"desktopEntryTerminalFalseOverScript",
                 "/opt/gui.py",
                 [](TableFacts& f) {
                     f.File("/opt/gui.py", kScript);
                     // The opposite contradiction: a script would get a terminal if the entry did
                     // not say False.
                     f.desktopEntries["/opt/gui.py"] = TerminalKey::False;
                 },
                 {"/opt/gui.py", {"/opt/gui.py"}}},
        // A desktop entry never sends what the kernel refuses to a terminal.
        PlanCase{"desktopEntryTerminalTrueOverOther",
                 "/opt/blob",
                 [](TableFacts& f) {
                     f.File("/opt/blob", kOther);
                     f.desktopEntries["/opt/blob"] = TerminalKey::True;
                 },
                 {"/opt/blob", {"/opt/blob"}}}),
    test::CaseName{});

// Which terminal is taken, with which option, and what the helper must satisfy. If either is
// unusable, the expected plan is the program started directly with unencoded words, not a failure.
INSTANTIATE_TEST_SUITE_P(
    TerminalForm, StartPlanTest,
    testing::Values(
        PlanCase{"userChoiceFirst",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     // Both terminals lie in the same PATH folder, so the order of preference
                     // decides here and not the order of PATH.
                     f.onPath["xterm"] = "/usr/bin/xterm";
                 },
                 {"/usr/bin/x-terminal-emulator",
                  InTerminal({"x-terminal-emulator", "-e"}, "/opt/tool", {"/opt/tool"})}},
        PlanCase{"gnomeTerminal",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     // Without this the preferred terminal would win. The xterm added below shows
                     // that it ranks after gnome-terminal.
                     f.onPath.erase("x-terminal-emulator");
                     f.onPath["gnome-terminal"] = "/usr/bin/gnome-terminal";
                     f.onPath["xterm"] = "/usr/bin/xterm";
                 },
                 {"/usr/bin/gnome-terminal",
                  InTerminal({"gnome-terminal", "--"}, "/opt/tool", {"/opt/tool"})}},
        PlanCase{"konsole",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     f.onPath.erase("x-terminal-emulator");
                     f.onPath["konsole"] = "/usr/bin/konsole";
                     f.onPath["xterm"] = "/usr/bin/xterm";
                 },
                 {"/usr/bin/konsole", InTerminal({"konsole", "-e"}, "/opt/tool", {"/opt/tool"})}},
        PlanCase{"xfce4Terminal",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     f.onPath.erase("x-terminal-emulator");
                     // The option differs from terminal to terminal: -x here, -- for
                     // gnome-terminal, -e for the others in this table.
                     f.onPath["xfce4-terminal"] = "/usr/bin/xfce4-terminal";
                 },
                 {"/usr/bin/xfce4-terminal",
                  InTerminal({"xfce4-terminal", "-x"}, "/opt/tool", {"/opt/tool"})}},
        PlanCase{"xterm",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     f.onPath.erase("x-terminal-emulator");
                     f.onPath["xterm"] = "/usr/bin/xterm";
                 },
                 {"/usr/bin/xterm", InTerminal({"xterm", "-e"}, "/opt/tool", {"/opt/tool"})}},
        // A terminal runs every terminal program with the user's rights: one
        // that someone else could have put on PATH is passed over, like an
        // unsafe helper.
        PlanCase{"terminalOthersCouldHaveChangedIsPassedOver",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     f.File("/home/o/bin/x-terminal-emulator", kTool);
                     // Neither the file nor its bin folder is at fault: both stay root's 0755. One
                     // foreign owner higher up is enough, since that user could swap everything
                     // below. The search then goes on to /usr/bin.
                     f.owners["/home/o"] = {2000, 0755};
                     f.pathFirst = "/home/o/bin";
                 },
                 {"/usr/bin/x-terminal-emulator",
                  InTerminal({"x-terminal-emulator", "-e"}, "/opt/tool", {"/opt/tool"})}},
        PlanCase{"terminalInAFolderOthersMayWriteIsPassedOver",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     f.File("/pub/bin/x-terminal-emulator", kTool);
                     // Owned by root, yet mode 0777 lets anyone replace what is inside, so
                     // ownership alone does not settle it.
                     f.owners["/pub"] = {0, 0777};
                     f.pathFirst = "/pub/bin";
                 },
                 {"/usr/bin/x-terminal-emulator",
                  InTerminal({"x-terminal-emulator", "-e"}, "/opt/tool", {"/opt/tool"})}},
        PlanCase{"onlyTerminalOthersCouldHaveChangedStartsDirectly",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     f.onPath.clear();
                     f.File("/home/o/bin/x-terminal-emulator", kTool);
                     // Here the folders are root's and the file itself belongs to another user.
                     // With onPath cleared, PATH is /home/o/bin alone and no second terminal is
                     // left to fall back on.
                     f.owners["/home/o/bin/x-terminal-emulator"] = {2000, 0755};
                     f.pathFirst = "/home/o/bin";
                 },
                 {"/opt/tool", {"/opt/tool"}}},
        PlanCase{"noTerminalStartsDirectly",
                 "/opt/tool a",
                 [](TableFacts& f) {
                     f.programs["/opt/tool"] = kTool;
                     f.onPath.clear();
                 },
                 {"/opt/tool", {"/opt/tool", "a"}}},
        PlanCase{
            "helperBesideTheProgramFirst",
            "/opt/tool",
            [](TableFacts& f) {
                f.File("/opt/tool", kTool);
                // The helper in libexec is still there and usable, so the result shows the order
                // of the candidates.
                f.File("/usr/bin/zolt-exec", kTool);
            },
            {"/usr/bin/x-terminal-emulator", InTerminal({"x-terminal-emulator", "-e"}, "/opt/tool",
                                                        {"/opt/tool"}, "/usr/bin/zolt-exec")}},
        PlanCase{"noHelperStartsDirectly",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     f.programs.erase(kHelper);
                 },
                 {"/opt/tool", {"/opt/tool"}}},
        PlanCase{"helperNotExecutableStartsDirectly",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     // The mode in the tree follows this flag, so the helper is still present but
                     // 0644.
                     f.programs[kHelper].executable = false;
                 },
                 {"/opt/tool", {"/opt/tool"}}},
        PlanCase{"helperAtAnUnsafePathStartsDirectly",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     f.programFolder = "/home/u/my apps/bin";
                     f.File("/home/u/my apps/bin/zolt-exec", kTool);
                     // Both candidates exist and are executable, so the blank in their folder is
                     // what rules them out.
                     f.File("/home/u/my apps/libexec/zolt/zolt-exec", kTool);
                 },
                 {"/opt/tool", {"/opt/tool"}}},
        // Every terminal program would run through a helper someone else
        // could have replaced.
        PlanCase{"helperOfAnotherUserStartsDirectly",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     f.owners[kHelper] = {2000, 0755};
                 },
                 {"/opt/tool", {"/opt/tool"}}},
        PlanCase{"helperInAFolderOthersMayWriteStartsDirectly",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     // Two levels above the helper. The helper and its own folder keep root's
                     // 0755, so each step on the way has to be checked.
                     f.owners["/usr/libexec"] = {0, 0777};
                 },
                 {"/opt/tool", {"/opt/tool"}}},
        PlanCase{"helperOfTheUserInTheUsersOwnFolders",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     f.programFolder = "/home/u/.local/bin";
                     f.File("/home/u/.local/libexec/zolt/zolt-exec", kTool);
                     f.owners["/home/u"] = {TableFacts::kUser, 0755};
                     // Root and the user are both accepted as owners along one path: the folders
                     // between /home/u and the helper keep the default root ownership.
                     f.owners["/home/u/.local/libexec/zolt/zolt-exec"] = {TableFacts::kUser, 0755};
                 },
                 {"/usr/bin/x-terminal-emulator",
                  InTerminal({"x-terminal-emulator", "-e"}, "/opt/tool", {"/opt/tool"},
                             "/home/u/.local/libexec/zolt/zolt-exec")}},
        PlanCase{"programFolderUnknownStartsDirectly",
                 "/opt/tool",
                 [](TableFacts& f) {
                     f.File("/opt/tool", kTool);
                     // An empty folder yields no candidates, so the helper at kHelper is not even
                     // looked at.
                     f.programFolder.clear();
                 },
                 {"/opt/tool", {"/opt/tool"}}}),
    test::CaseName{});

// Quotes may open in the middle of a word: a"b c"d is the one word "ab cd". A quote left open runs
// to the end of the line. Backslashes and single quotes are ordinary characters, so \"g keeps its
// backslash, loses the quote and gives \g. An empty pair of quotes makes an empty word, while
// blanks alone make none.
TEST(StartPlanWordsTest, BlanksSeparateAndDoubleQuotesGroup) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"a b", {"a", "b"}},
        {"  a \t b  ", {"a", "b"}},
        {"\"C:\\PROGRAM FILES\\X.EXE\" /s", {"C:\\PROGRAM FILES\\X.EXE", "/s"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"\"open to the end", {"open to the end"}},
        {"a;b $(c) `d` 'e f' \\\"g", {"a;b", "$(c)", "`d`", "'e", "f'", "\\g"}},
        {"   ", {}},
    };
    for (const auto& [line, words] : cases) {
        EXPECT_EQ(StartPlan::SplitWords(line), words) << line;
    }
}

// The second candidate replaces the last folder: /usr/bin becomes /usr and then
// /usr/libexec/zolt/zolt-exec. The root folder is its own parent and must not produce a double
// slash. A folder that is not absolute gives no candidates.
TEST(StartPlanHelperTest, CandidatesBesideTheProgramThenInItsHelperFolder) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"/usr/bin", {"/usr/bin/zolt-exec", "/usr/libexec/zolt/zolt-exec"}},
        {"/home/u/.local/bin",
         {"/home/u/.local/bin/zolt-exec", "/home/u/.local/libexec/zolt/zolt-exec"}},
        {"/", {"/zolt-exec", "/libexec/zolt/zolt-exec"}},
        {"", {}},
        {"relative/bin", {}},
    };
    for (const auto& [folder, candidates] : cases) {
        EXPECT_EQ(StartPlan::HelperCandidates(folder), candidates) << folder;
    }
}

// The accepted paths are absolute and made of ASCII letters, digits, slash, dot, dash and
// underscore. Even valid UTF-8, the two bytes c3 a9, is refused.
TEST(StartPlanHelperTest, OnlyAPathNoTerminalCanMisreadIsSafe) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"/usr/libexec/zolt/zolt-exec", true},
        {"/home/u_1/.local/libexec/zolt/zolt-exec", true},
        {"/opt/Zolt-0.2/bin/zolt-exec", true},
        {"zolt-exec", false},
        {"bin/zolt-exec", false},
        {"/home/a b/zolt-exec", false},
        {"/home/a\tb/zolt-exec", false},
        {"/opt/$HOME/zolt-exec", false},
        {"/opt/a=b/zolt-exec", false},
        {"/opt/it's/zolt-exec", false},
        {"/opt/\"q\"/zolt-exec", false},
        {"/opt/*/zolt-exec", false},
        {"/opt/~/zolt-exec", false},
        {"/opt/a;b/zolt-exec", false},
        {"/opt/\xc3\xa9/zolt-exec", false},
        {"/opt/\xff/zolt-exec", false},
    };
    for (const auto& [path, safe] : cases) {
        TableFacts facts;
        // An executable file owned by root exists at each absolute path, so there the spelling
        // alone decides.
        facts.File(path, kTool);
        EXPECT_EQ(facts.SafeHelper(path), safe) << path;
    }
    // The reverse case: a good spelling does not help a file that cannot be executed.
    TableFacts notExecutable;
    notExecutable.File("/usr/libexec/zolt/zolt-exec", {false, ProgramFormat::NativeElf, {}});
    EXPECT_FALSE(notExecutable.SafeHelper("/usr/libexec/zolt/zolt-exec"));
}

// Matches sonames by family, across versions and toolkit modules such as libQt5Gui and
// libQt6Widgets.
TEST(StartPlanTerminalTest, DisplayLibraries) {
    for (const char* soname :
         {"libX11.so.6", "libxcb.so.1", "libwayland-client.so.0", "libgtk-3.so.0", "libgtk-4.so.1",
          "libgtk-x11-2.0.so.0", "libgdk-3.so.0", "libQtGui.so.4", "libQt5Gui.so.5",
          "libQt6Widgets.so.6", "libSDL-1.2.so.0", "libSDL2-2.0.so.0", "libSDL3.so.0",
          "libglfw.so.3", "libfltk.so.1.3", "libwx_gtk3u_core-3.2.so.0", "libtk8.6.so",
          "libelementary.so.1", "libsfml-window.so.2.5"}) {
        EXPECT_TRUE(StartPlan::IsDisplayLibrary(soname)) << soname;
    }
    // Near misses that a plain prefix test would let through, such as libtkrzw beside libtk or
    // libxcb-shm beside libxcb. Core and network modules of a toolkit do not count, nor does a
    // name without its .so part.
    for (const char* soname :
         {"libc.so.6", "libxcb-shm.so.0", "libX11-xcb.so.1", "libgdk_pixbuf-2.0.so.0",
          "libgtksourceview-4.so.0", "libQt6Core.so.6", "libQt5Network.so.5",
          "libSDL2_mixer-2.0.so.0", "libwx_baseu-3.2.so.0", "libGL.so.1", "libEGL.so.1",
          "libtkrzw.so.1", "libX11", ""}) {
        EXPECT_FALSE(StartPlan::IsDisplayLibrary(soname)) << soname;
    }
}

// An encoded word is an x followed by two lowercase hex digits for each byte, so the 256 bytes
// here become 513 characters.
TEST(HexWordTest, EveryByteRoundTripsAndOnlyEncodedWordsDecode) {
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const std::string word = HexWord::Encode(all);
    EXPECT_EQ(word.find_first_not_of("0123456789abcdefx"), std::string::npos);
    EXPECT_EQ(HexWord::Decode(word), all);
    // The leading x keeps an empty argument from becoming an empty word, and no encoded word can
    // start with a dash.
    EXPECT_EQ(HexWord::Encode(""), "x");
    EXPECT_EQ(HexWord::Decode("x"), "");
    EXPECT_EQ(HexWord::Encode("-e \xff"), "x2d6520ff");
    // In place, as the helper decodes its own words: the bytes end at their
    // count, NULs included, and a word that is not one stays as it was.
    std::string inPlace = word;
    ASSERT_TRUE(HexWord::DecodeInPlace(inPlace.data()));
    // The string keeps its length of 513 after decoding, so just the first 256 bytes are compared.
    // They start with a NUL, which would end a comparison as C strings at once.
    EXPECT_EQ(inPlace.substr(0, all.size()), all);
    // Index 256, right behind the decoded bytes. There is room for it because the encoded form is
    // longer than what it holds.
    EXPECT_EQ(inPlace[all.size()], '\0');
    // In turn: nothing at all, no x, an odd number of digits, an uppercase digit, an uppercase X,
    // a letter beyond f, a blank between pairs and a second x.
    for (const char* bad : {"", "2d65", "x2d6", "x2D65", "X2d65", "x2g", "x2d 65", "xx2d"}) {
        EXPECT_EQ(HexWord::Decode(bad), std::nullopt) << bad;
        std::string kept(bad);
        EXPECT_FALSE(HexWord::DecodeInPlace(kept.data())) << bad;
        // In "x2d 65" the first pair is valid and the fault comes later, so a decoder that wrote
        // as it went would leave the word half changed.
        EXPECT_EQ(kept, bad);
    }
    // A NUL inside a word is no digit.
    EXPECT_EQ(HexWord::Decode(std::string_view("x2d\0"
                                               "65",
                                               6)),
              std::nullopt);
}

} // namespace
} // namespace zolt
