#include "platform/ProgramFile.hpp"

#include "platform/ElfReader.hpp"

#include <array>
#include <unistd.h>

namespace zolt {

ProgramFacts SystemProgramReader::Read(const Arrival& file) const {
    ProgramFacts facts;
    if (file.end() != Arrival::End::Reached || file.facts().kind != FileKind::Regular) {
        return facts;
    }
    facts.executable = file.mayExecute();
    const int fd = file.entry().get();
    if (fd < 0) {
        return facts;
    }
    std::array<char, 2> magic{};
    if (::pread(fd, magic.data(), magic.size(), 0) == 2 && magic[0] == '#' && magic[1] == '!') {
        facts.format = ProgramFormat::Script;
        return facts;
    }
    if (auto elf = ElfReader::Read(fd); elf && elf->native && elf->startable) {
        facts.format = ProgramFormat::NativeElf;
        facts.needed = std::move(elf->needed);
    }
    return facts;
}

} // namespace zolt
