#pragma once

#include "platform/PathWalk.hpp"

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

// Reads what the file a walk reached is.
class ProgramReader {
public:
    ProgramReader() = default;
    ProgramReader(const ProgramReader&) = default;
    ProgramReader& operator=(const ProgramReader&) = default;
    virtual ~ProgramReader() = default;
    // file: a walk that was asked to read and to tell whether the user may
    // execute what it reached.
    [[nodiscard]] virtual ProgramFacts Read(const Arrival& file) const = 0;
};

// The facts from the walk's own descriptor: only a regular file is read (the
// walk opens nothing else), and one that could not be opened is Other.
class SystemProgramReader final : public ProgramReader {
public:
    [[nodiscard]] ProgramFacts Read(const Arrival& file) const override;
};

} // namespace zolt
