// Any bytes as an ELF file: the reader neither crashes nor reads out of
// bounds, every name it yields lies in the bytes, and reading the bytes from
// a file gives what parsing them in memory gives.
#include "platform/ElfReader.hpp"
#include "platform/UniqueFd.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = zolt::ElfReader::Parse(bytes);
    if (parsed) {
        for (const auto& name : parsed->needed) {
            if (name.find('\0') != std::string::npos ||
                (!name.empty() && bytes.find(name) == std::string_view::npos)) {
                std::abort();
            }
        }
    }
    const zolt::UniqueFd fd(::memfd_create("elf", MFD_CLOEXEC));
    if (!fd.ok() || ::write(fd.get(), data, size) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    if (zolt::ElfReader::Read(fd.get()) != parsed) {
        std::abort();
    }
    return 0;
}
