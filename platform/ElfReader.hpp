#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// Reads the ELF header and the dynamic section of an open file, nothing else:
// the header, the program header table, the PT_DYNAMIC segment and the string
// table it names (found through the PT_LOAD segment that maps DT_STRTAB).
// 32- and 64-bit files of either byte order are read alike. Every read is a
// pread bounded by the file's size, so a truncated or hostile file can make
// the result incomplete but never makes the reader read out of bounds.
namespace ElfReader {

struct Image {
    friend bool operator==(const Image&, const Image&) = default;

    // True when class, byte order and machine match the running program,
    // so the kernel starts the file without help.
    bool native = false;
    // True for a program or shared object (ET_EXEC, ET_DYN).
    bool startable = false;
    // DT_NEEDED names in file order; names that cannot be read are skipped.
    std::vector<std::string> needed;
};

// nullopt when fd is not an ELF file or its header is unusable (unknown
// class, byte order or version). The file position is not used. The file's
// first bytes are read at once, since the header, the program headers and
// most string tables lie there: head, when given, is what the caller read
// from offset 0 already (as many bytes as it holds).
[[nodiscard]] std::optional<Image> Read(int fd);
[[nodiscard]] std::optional<Image> Read(int fd, std::string_view head);

// How many of a file's first bytes Read takes in one read.
inline constexpr std::size_t kHeadBytes = 16384;

// The same reading of a file's bytes held in memory: Parse(bytes) is what Read
// gives for a file holding exactly bytes.
[[nodiscard]] std::optional<Image> Parse(std::string_view bytes);

} // namespace ElfReader

} // namespace zolt
