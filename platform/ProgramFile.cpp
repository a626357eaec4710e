#include "platform/ProgramFile.hpp"

#include "platform/ElfReader.hpp"

#include <array>
#include <cerrno>
#include <string_view>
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
    // One read for both questions: a script's "#!" and an ELF file's headers.
    std::array<char, ElfReader::kHeadBytes> head; // as much as the read fills
    ssize_t n = 0;
    do {
        n = ::pread(fd, head.data(), head.size(), 0);
    } while (n < 0 && errno == EINTR);
    const std::string_view bytes(head.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    if (bytes.starts_with("#!")) {
        facts.format = ProgramFormat::Script;
        return facts;
    }
    if (auto elf = ElfReader::Read(fd, bytes); elf && elf->native && elf->startable) {
        facts.format = ProgramFormat::NativeElf;
        facts.needed = std::move(elf->needed);
    }
    return facts;
}

} // namespace zolt
