#pragma once

#include <string>
#include <vector>

namespace zolt {

// What a file is, as far as starting it goes.
enum class ProgramFormat {
    // An ELF program or shared object built for this machine: the kernel
    // starts it without help.
    NativeElf,
    // A text starting "#!": the kernel starts its interpreter.
    Script,
    // Anything else, or a file that cannot be read: the kernel refuses it.
    Other,
};

// The facts about one file that decide how it starts.
struct ProgramFacts {
    // A regular file (links followed) that the user may execute.
    bool executable = false;
    ProgramFormat format = ProgramFormat::Other;
    // For a native ELF file, its DT_NEEDED names in file order.
    std::vector<std::string> needed;

    friend bool operator==(const ProgramFacts&, const ProgramFacts&) = default;
};

// Reads the facts of files by path.
namespace ProgramFile {

// The facts of the file at path. Only a regular file is opened (opening a
// device can have effects of its own); anything else, and a file that cannot
// be opened, is Other.
[[nodiscard]] ProgramFacts Inspect(const std::string& path);

} // namespace ProgramFile

} // namespace zolt
