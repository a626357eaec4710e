/*
 * Checks how ProgramClassifier sorts a program into window, terminal or other, judging by the file
 * and a desktop entry for it. Each table row has a function that builds its file in a fresh
 * ProgramTree and returns the path, which the parameterised test then classifies. The finder is
 * given only the tree's applications folder, so entries installed on the machine play no part. The
 * last test checks library names alone and needs no files.
 */
#include "platform/ProgramClassifier.hpp"

#include "TempDir.hpp"
#include "TestNames.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zolt {
namespace {

// Real files of each kind in a folder of their own, with an applications
// folder the classifier searches and nothing else.
class ProgramTree {
public:
    ProgramTree() { std::filesystem::create_directories(dir / "applications"); }

    // copy_file throws if the target exists, so a name can be used once in each tree.
    [[nodiscard]] std::string Copy(const char* from, const char* name) const {
        const std::string to = dir / name;
        std::filesystem::copy_file(from, to);
        return to;
    }
    // Made executable, so a case turns on the bytes and not on a missing execute bit.
    [[nodiscard]] std::string Write(const char* name, const std::string& bytes) const {
        const std::string file = dir / name;
        test::WriteBytes(file, bytes);
        ::chmod(file.c_str(), 0755);
        return file;
    }
    // Call it with the path that Copy or Write returned, as Exec must name that very file. "%F" is
    // the placeholder for a list of files, so the program has to be recognised with an argument
    // behind it. "terminal" goes in as text, "true" or "false".
    void Entry(const std::string& program, const char* terminal) const {
        test::WriteBytes(dir / "applications/entry.desktop",
                         "[Desktop Entry]\nType=Application\nExec=" + program +
                             " %F\nTerminal=" + terminal + "\n");
    }
    // Builds the finder and classifier anew on each call, after the row has written its files, so
    // an entry made just before is seen.
    [[nodiscard]] ProgramKind Classify(const std::string& program) const {
        return ProgramClassifier(DesktopEntryFinder({dir / "applications"}))
            .Classify(program, "/nonexistent");
    }

    test::TempDir dir;
};

// "make" is a plain function pointer, so the lambdas in the table can't capture anything. They get
// the tree as an argument because it doesn't exist yet when the table is set up.
struct ClassifyCase {
    const char* name;
    std::string (*make)(const ProgramTree& tree);
    ProgramKind expected;
};

// googletest finds this by the argument's type and prints the name for a failed case instead of
// the struct's bytes.
void PrintTo(const ClassifyCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramClassifierTest : public testing::TestWithParam<ClassifyCase> {};

TEST_P(ProgramClassifierTest, ClassifiesRealFiles) {
    const ProgramTree tree;
    const std::string program = GetParam().make(tree);
    EXPECT_EQ(tree.Classify(program), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramClassifierTest,
    testing::Values(
        ClassifyCase{"elfLinkingX11",
                     [](const ProgramTree& t) { return t.Copy(ZOLT_WINDOW_PROGRAM, "viewer"); },
                     ProgramKind::Window},
        ClassifyCase{"elfLinkingOnlyLibc",
                     [](const ProgramTree& t) { return t.Copy(ZOLT_TERMINAL_PROGRAM, "tool"); },
                     ProgramKind::Terminal},
        ClassifyCase{"script",
                     [](const ProgramTree& t) { return t.Write("run.sh", "#!/bin/sh\necho hi\n"); },
                     ProgramKind::Terminal},
        ClassifyCase{"desktopEntryTerminalTrueOverX11",
                     [](const ProgramTree& t) {
                         const std::string program = t.Copy(ZOLT_WINDOW_PROGRAM, "viewer");
                         // The entry and the linked library disagree here, and the entry wins. The
                         // next case is the reverse: a script, which alone would count as a
                         // terminal program, becomes a window program.
                         t.Entry(program, "true");
                         return program;
                     },
                     ProgramKind::Terminal},
        ClassifyCase{"desktopEntryTerminalFalseOverScript",
                     [](const ProgramTree& t) {
                         const std::string program = t.Write("gui.py", "#!/usr/bin/python3\n");
                         t.Entry(program, "false");
                         return program;
                     },
                     ProgramKind::Window},
        ClassifyCase{"missingFile", [](const ProgramTree& t) { return t.dir / "missing"; },
                     ProgramKind::Other},
        ClassifyCase{"folder", [](const ProgramTree& t) { return t.dir.path().string(); },
                     ProgramKind::Other},
        // The kernel refuses these, and a terminal's exec would hand them to a shell.
        ClassifyCase{"nonElfBinary",
                     [](const ProgramTree& t) {
                         // The length is given because the bytes contain zeros: 8 before "echo"
                         // and 11 from there on make 19. Without it the string would end at the
                         // first zero, after 3 bytes.
                         return t.Write("blob", std::string("MZ\x90\0\x03\0\0\0echo pwned\n", 19));
                     },
                     ProgramKind::Other},
        ClassifyCase{"shellTextWithoutInterpreterLine",
                     [](const ProgramTree& t) {
                         const std::string program = t.Write("commands", "echo hi\n");
                         // Even an entry that asks for a terminal doesn't turn a file the kernel
                         // can't start into a program.
                         t.Entry(program, "true");
                         return program;
                     },
                     ProgramKind::Other},
        ClassifyCase{"elfForAnotherMachine",
                     [](const ProgramTree& t) {
                         const std::string program = t.Copy(ZOLT_TERMINAL_PROGRAM, "foreign");
                         // Opened for reading and writing, because opening for writing alone would
                         // empty the file.
                         std::fstream file(program,
                                           std::ios::in | std::ios::out | std::ios::binary);
                         // e_machine follows the 16 identification bytes and the 2 bytes of
                         // e_type, hence offset 18. Both new bytes are equal, so byte order
                         // doesn't matter. The stream is flushed and closed when the lambda
                         // returns, before the file is classified.
                         file.seekp(18);
                         file.write("\xfe\xfe", 2); // e_machine
                         return program;
                     },
                     ProgramKind::Other}),
    test::CaseName{});

// Can share its suite name with the fixture above because the table's tests are registered as
// "Table/ProgramClassifierTest".
TEST(ProgramClassifierTest, DisplayLibraries) {
    for (const char* soname :
         {"libX11.so.6", "libxcb.so.1", "libwayland-client.so.0", "libgtk-3.so.0", "libgtk-4.so.1",
          "libgtk-x11-2.0.so.0", "libgdk-3.so.0", "libQtGui.so.4", "libQt5Gui.so.5",
          "libQt6Widgets.so.6", "libSDL-1.2.so.0", "libSDL2-2.0.so.0", "libSDL3.so.0",
          "libglfw.so.3", "libfltk.so.1.3", "libwx_gtk3u_core-3.2.so.0", "libtk8.6.so",
          "libelementary.so.1", "libsfml-window.so.2.5"}) {
        EXPECT_TRUE(ProgramClassifier::IsDisplayLibrary(soname)) << soname;
    }
    // Near misses, which a bare comparison of prefixes would get wrong: libxcb-shm begins like
    // libxcb, libtkrzw like libtk8.6, and libwx_baseu is the part of wx without windows. A name
    // lacking ".so" doesn't count either.
    for (const char* soname :
         {"libc.so.6", "libxcb-shm.so.0", "libX11-xcb.so.1", "libgdk_pixbuf-2.0.so.0",
          "libgtksourceview-4.so.0", "libQt6Core.so.6", "libQt5Network.so.5",
          "libSDL2_mixer-2.0.so.0", "libwx_baseu-3.2.so.0", "libGL.so.1", "libEGL.so.1",
          "libtkrzw.so.1", "libX11", ""}) {
        EXPECT_FALSE(ProgramClassifier::IsDisplayLibrary(soname)) << soname;
    }
}

} // namespace
} // namespace zolt
