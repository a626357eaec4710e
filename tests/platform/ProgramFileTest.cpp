/*
 * Checks what SystemProgramReader reports about a file: whether it is executable, which format it
 * has and which libraries it needs. Each table row carries a function that makes its file in a
 * fresh FileTree; the test then walks to the returned path, hands the walk to the reader and
 * compares the facts. Executability and format are expected independently, so a script without the
 * execute bit is still a Script. The last test reads two built programs in place for their library
 * lists.
 */
#include "platform/ProgramFile.hpp"

#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {
namespace {

// Real files of each kind, executable unless a case takes the bit away.
class FileTree {
public:
    // Copies an existing program into the tree. The mode is set after the copy, so neither the
    // source's mode nor the umask decides it. copy_file throws if the name is already taken, so
    // each name can be used once per tree.
    [[nodiscard]] std::string Copy(const char* from, const char* name, mode_t mode = 0755) const {
        const std::string to = dir / name;
        std::filesystem::copy_file(from, to);
        ::chmod(to.c_str(), mode);
        return to;
    }
    // Takes a std::string rather than a C string so that the content may hold NUL bytes.
    [[nodiscard]] std::string Write(const char* name, const std::string& bytes,
                                    mode_t mode = 0755) const {
        const std::string file = dir / name;
        test::WriteBytes(file, bytes);
        ::chmod(file.c_str(), mode);
        return file;
    }

    test::TempDir dir;
};

// The needed libraries of the test's own programs, without the runtimes the
// sanitizer build adds to each.
std::vector<std::string> Needed(const ProgramFacts& facts) {
    std::vector<std::string> needed = facts.needed;
    // The dot is part of the prefix: "libasan.so.8" is dropped, while a library whose name merely
    // begins with "libasan" stays.
    std::erase_if(needed, [](const std::string& name) {
        return name.starts_with("libasan.") || name.starts_with("libubsan.");
    });
    return needed;
}

// What the reader says of the file at path, walked to as a start walks to
// its program.
ProgramFacts Inspect(const std::string& path) {
    FollowAll follow;
    // Both wants matter: without read the walk opens no entry, and without execute its
    // mayExecute() stays false even for an executable file.
    return SystemProgramReader().Read(
        test::Files().Walk(path, follow, {.read = true, .execute = true}));
}

struct InspectCase {
    const char* name;
    // A function instead of a path, because the table is built before any tree exists. Being a
    // plain pointer, it takes lambdas without captures; the tree comes in as the argument.
    std::string (*make)(const FileTree& tree);
    bool executable;
    ProgramFormat format;
};

// GoogleTest finds this through the argument's type, so it must stay in the namespace of
// InspectCase.
void PrintTo(const InspectCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramFileTest : public testing::TestWithParam<InspectCase> {};

TEST_P(ProgramFileTest, ReportsWhatAFileIs) {
    const FileTree tree;
    const ProgramFacts facts = Inspect(GetParam().make(tree));
    EXPECT_EQ(facts.executable, GetParam().executable);
    EXPECT_EQ(facts.format, GetParam().format);
    // Libraries belong to native ELF files alone; for every other format the list must be empty,
    // not left over from a partial read.
    if (facts.format != ProgramFormat::NativeElf) {
        EXPECT_TRUE(facts.needed.empty());
    }
}

// Root may execute any file with an execute bit, so the non-executable
// files have none at all.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramFileTest,
    testing::Values(
        InspectCase{"elf", [](const FileTree& t) { return t.Copy(ZOLT_TERMINAL_PROGRAM, "tool"); },
                    true, ProgramFormat::NativeElf},
        InspectCase{"elfWithoutExecuteBit",
                    [](const FileTree& t) { return t.Copy(ZOLT_TERMINAL_PROGRAM, "tool", 0644); },
                    false, ProgramFormat::NativeElf},
        InspectCase{"script",
                    [](const FileTree& t) { return t.Write("run.sh", "#!/bin/sh\necho hi\n"); },
                    true, ProgramFormat::Script},
        InspectCase{"scriptWithoutExecuteBit",
                    [](const FileTree& t) { return t.Write("run.sh", "#!/bin/sh\n", 0644); }, false,
                    ProgramFormat::Script},
        InspectCase{"linkToScript",
                    [](const FileTree& t) {
                        const std::string link = t.dir / "link";
                        ::symlink(t.Write("run.sh", "#!/bin/sh\n").c_str(), link.c_str());
                        // Returns the link, not the script, so the walk has to follow it to reach
                        // the content.
                        return link;
                    },
                    true, ProgramFormat::Script},
        // The kernel refuses these, and a terminal's exec would hand them to a shell.
        InspectCase{"nonElfBinary",
                    [](const FileTree& t) {
                        // The length is given because the bytes contain NULs: 8 bytes of header
                        // plus 11 of text make 19. Without it the string would end after "MZ\x90",
                        // 3 bytes long.
                        return t.Write("blob", std::string("MZ\x90\0\x03\0\0\0echo pwned\n", 19));
                    },
                    true, ProgramFormat::Other},
        InspectCase{"shellTextWithoutInterpreterLine",
                    [](const FileTree& t) { return t.Write("commands", "echo hi\n"); }, true,
                    ProgramFormat::Other},
        InspectCase{"elfForAnotherMachine",
                    [](const FileTree& t) {
                        const std::string program = t.Copy(ZOLT_TERMINAL_PROGRAM, "foreign");
                        // Opening with both in and out keeps the content; out alone would empty
                        // the file. The stream is closed on return, so the patch is on disk before
                        // the walk.
                        std::fstream file(program, std::ios::in | std::ios::out | std::ios::binary);
                        // e_machine follows the 16 identification bytes and the 2-byte e_type,
                        // hence offset 18. Both bytes written are equal, so the value is the same
                        // in either byte order.
                        file.seekp(18);
                        file.write("\xfe\xfe", 2); // e_machine
                        return program;
                    },
                    true, ProgramFormat::Other},
        InspectCase{"emptyFile", [](const FileTree& t) { return t.Write("empty", ""); }, true,
                    ProgramFormat::Other},
        InspectCase{"missingFile", [](const FileTree& t) { return t.dir / "missing"; }, false,
                    ProgramFormat::Other},
        InspectCase{"folder", [](const FileTree& t) { return t.dir.path().string(); }, false,
                    ProgramFormat::Other},
        InspectCase{"fifo",
                    [](const FileTree& t) {
                        // The mode asks for execute bits, yet the expected answer is not
                        // executable, since a fifo is no regular file. Opening it for reading
                        // would wait for a writer and hang the test.
                        const std::string fifo = t.dir / "fifo";
                        ::mkfifo(fifo.c_str(), 0755);
                        return fifo;
                    },
                    false, ProgramFormat::Other}),
    test::CaseName{});

TEST(ProgramFileTest, ReportsTheNeededLibrariesOfAnElfProgram) {
    // The whole list is compared here, so one more library linked into the terminal program fails
    // the test; for the window program it is enough that libX11 is among them.
    EXPECT_EQ(Needed(Inspect(ZOLT_TERMINAL_PROGRAM)), std::vector<std::string>{"libc.so.6"});
    const auto window = Needed(Inspect(ZOLT_WINDOW_PROGRAM));
    EXPECT_NE(std::find(window.begin(), window.end(), "libX11.so.6"), window.end());
}

} // namespace
} // namespace zolt
