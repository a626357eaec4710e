#include "platform/ProgramFile.hpp"

#include "platform/ElfReader.hpp"
#include "platform/ExecutableFile.hpp"
#include "platform/UniqueFd.hpp"

#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {

ProgramFacts ProgramFile::Inspect(const std::string& path) {
    ProgramFacts facts;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return facts;
    }
    facts.executable = ExecutableFile::UserMayExecute(path);
    // O_NONBLOCK: the file was regular a moment ago, but may have been swapped
    // for a fifo since; opening one must not hang the start.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.ok()) {
        return facts;
    }
    std::array<char, 2> magic{};
    if (::pread(fd.get(), magic.data(), magic.size(), 0) == 2 && magic[0] == '#' &&
        magic[1] == '!') {
        facts.format = ProgramFormat::Script;
        return facts;
    }
    if (auto elf = ElfReader::Read(fd.get()); elf && elf->native && elf->startable) {
        facts.format = ProgramFormat::NativeElf;
        facts.needed = std::move(elf->needed);
    }
    return facts;
}

} // namespace zolt
