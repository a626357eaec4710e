#include "platform/ElfReader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {

namespace {

// Limits that no real program reaches; they keep what any file costs to a
// few megabytes read and held, and a few milliseconds. A name is read by
// itself, never the whole string table: a large program's table holds every
// symbol it exports, and a hostile one can point every entry at one huge name.
constexpr std::uint64_t kMaxProgramHeaders = 4096;
constexpr std::uint64_t kMaxDynamicBytes = 1 << 20;
constexpr std::size_t kMaxNeeded = 1024;
// A library name is a path at most (PATH_MAX, its terminating NUL included).
constexpr std::uint64_t kMaxNameBytes = 4096;

#if defined(__x86_64__)
constexpr int kHostMachine = EM_X86_64;
#elif defined(__i386__)
constexpr int kHostMachine = EM_386;
#elif defined(__aarch64__)
constexpr int kHostMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr int kHostMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kHostMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr int kHostMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr int kHostMachine = EM_S390;
#else
constexpr int kHostMachine = -1; // unknown here: take every machine as native
#endif
constexpr int kHostClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr int kHostData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// Reads integers of the file's width and byte order out of a byte buffer.
class Fields {
public:
    Fields(bool wide, bool bigEndian) : wide_(wide), big_(bigEndian) {}

    [[nodiscard]] bool Wide() const { return wide_; }
    [[nodiscard]] std::uint64_t U16(const unsigned char* p) const { return Uint(p, 2); }
    [[nodiscard]] std::uint64_t U32(const unsigned char* p) const { return Uint(p, 4); }
    [[nodiscard]] std::uint64_t U64(const unsigned char* p) const { return Uint(p, 8); }
    // An address, offset or size: 8 bytes in a 64-bit file, 4 in a 32-bit one.
    [[nodiscard]] std::uint64_t Word(const unsigned char* p) const {
        return Uint(p, wide_ ? 8 : 4);
    }

private:
    [[nodiscard]] std::uint64_t Uint(const unsigned char* p, int size) const {
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            const int at = big_ ? i : size - 1 - i;
            value = (value << 8) | p[at];
        }
        return value;
    }

    bool wide_;
    bool big_;
};

// Whether size bytes at offset lie inside a file of fileSize bytes, written so
// that offset + size cannot overflow.
bool Fits(std::uint64_t fileSize, std::uint64_t offset, std::uint64_t size) {
    return offset <= fileSize && size <= fileSize - offset;
}

// Where the reader's bytes come from: an open file read with pread (past the
// head already read), or bytes in memory. Either way a read outside the bytes
// fails before anything is copied.
class Source {
public:
    Source(int fd, std::uint64_t size, std::string_view head)
        : fd_(fd), bytes_(head.substr(0, std::min<std::uint64_t>(head.size(), size))), size_(size) {
    }
    explicit Source(std::string_view bytes) : bytes_(bytes), size_(bytes.size()) {}

    [[nodiscard]] std::uint64_t Size() const { return size_; }

    // Exactly size bytes at offset, or false: short reads and offsets past the
    // end both fail.
    bool ReadAt(std::uint64_t offset, std::uint64_t size, unsigned char* out) const {
        if (!Fits(size_, offset, size)) {
            return false;
        }
        if (size == 0) {
            return true; // out may be an empty buffer's null pointer
        }
        if (fd_ < 0 || (offset <= bytes_.size() && size <= bytes_.size() - offset)) {
            std::memcpy(out, bytes_.data() + offset, size);
            return true;
        }
        std::uint64_t done = 0;
        while (done < size) {
            const ssize_t n =
                ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::uint64_t>(n);
        }
        return true;
    }

private:
    int fd_ = -1;
    std::string_view bytes_;
    std::uint64_t size_;
};

struct Segment {
    std::uint64_t offset;
    std::uint64_t vaddr;
    std::uint64_t filesz;
};

// The file offset of a virtual address and how many file bytes follow it in
// the PT_LOAD segment that maps it.
std::optional<std::pair<std::uint64_t, std::uint64_t>> FileOffset(const std::vector<Segment>& loads,
                                                                  std::uint64_t addr) {
    for (const Segment& load : loads) {
        if (addr >= load.vaddr && addr - load.vaddr < load.filesz) {
            const std::uint64_t into = addr - load.vaddr;
            if (load.offset > UINT64_MAX - into) {
                return std::nullopt;
            }
            return std::make_pair(load.offset + into, load.filesz - into);
        }
    }
    return std::nullopt;
}

std::optional<ElfReader::Image> ReadImage(const Source& source) {
    const std::uint64_t fileSize = source.Size();

    std::array<unsigned char, sizeof(Elf64_Ehdr)> header{};
    if (!source.ReadAt(0, EI_NIDENT, header.data()) ||
        std::memcmp(header.data(), ELFMAG, SELFMAG) != 0) {
        return std::nullopt;
    }
    const int elfClass = header[EI_CLASS];
    const int elfData = header[EI_DATA];
    if ((elfClass != ELFCLASS32 && elfClass != ELFCLASS64) ||
        (elfData != ELFDATA2LSB && elfData != ELFDATA2MSB) || header[EI_VERSION] != EV_CURRENT) {
        return std::nullopt;
    }
    const Fields f(elfClass == ELFCLASS64, elfData == ELFDATA2MSB);
    const std::uint64_t headerSize = f.Wide() ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (!source.ReadAt(0, headerSize, header.data())) {
        return std::nullopt;
    }

    ElfReader::Image image;
    const std::uint64_t type = f.U16(&header[16]);
    const std::uint64_t machine = f.U16(&header[18]);
    image.startable = type == ET_EXEC || type == ET_DYN;
    image.native = elfClass == kHostClass && elfData == kHostData &&
                   (kHostMachine < 0 || machine == static_cast<std::uint64_t>(kHostMachine));

    // e_phoff, e_phentsize and e_phnum sit after e_entry, whose width follows the class.
    const std::size_t phoffAt = f.Wide() ? 32 : 28;
    const std::size_t phentAt = f.Wide() ? 54 : 42;
    const std::uint64_t phoff = f.Word(&header[phoffAt]);
    const std::uint64_t phentsize = f.U16(&header[phentAt]);
    const std::uint64_t phnum = f.U16(&header[phentAt + 2]);
    const std::uint64_t phdrSize = f.Wide() ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
    // Sizes are checked against the file before anything is allocated for them.
    if (phentsize < phdrSize || phnum == 0 || phnum > kMaxProgramHeaders ||
        !Fits(fileSize, phoff, phentsize * phnum)) {
        return image;
    }
    std::vector<unsigned char> table(phentsize * phnum);
    if (!source.ReadAt(phoff, table.size(), table.data())) {
        return image;
    }

    std::vector<Segment> loads;
    std::optional<Segment> dynamic;
    for (std::uint64_t i = 0; i < phnum; ++i) {
        const unsigned char* ph = &table[i * phentsize];
        const std::uint64_t kind = f.U32(ph);
        // Elf64_Phdr puts p_flags second; Elf32_Phdr puts it after p_memsz.
        const Segment segment = f.Wide() ? Segment{f.U64(ph + 8), f.U64(ph + 16), f.U64(ph + 32)}
                                         : Segment{f.U32(ph + 4), f.U32(ph + 8), f.U32(ph + 16)};
        if (kind == PT_LOAD) {
            loads.push_back(segment);
        } else if (kind == PT_DYNAMIC && !dynamic) {
            dynamic = segment;
        }
    }
    if (!dynamic) {
        return image; // statically linked: needs nothing
    }

    const std::uint64_t entrySize = f.Wide() ? sizeof(Elf64_Dyn) : sizeof(Elf32_Dyn);
    const std::uint64_t dynBytes =
        std::min(dynamic->filesz, kMaxDynamicBytes) / entrySize * entrySize;
    if (!Fits(fileSize, dynamic->offset, dynBytes)) {
        return image;
    }
    std::vector<unsigned char> dyn(dynBytes);
    if (!source.ReadAt(dynamic->offset, dyn.size(), dyn.data())) {
        return image;
    }
    std::vector<std::uint64_t> neededOffsets;
    std::optional<std::uint64_t> strtab;
    std::uint64_t strsz = 0;
    for (std::size_t at = 0; at < dyn.size(); at += entrySize) {
        const std::uint64_t tag = f.Word(&dyn[at]);
        const std::uint64_t value = f.Word(&dyn[at + entrySize / 2]);
        if (tag == DT_NULL) {
            break;
        }
        if (tag == DT_NEEDED) {
            if (neededOffsets.size() < kMaxNeeded) {
                neededOffsets.push_back(value);
            }
        } else if (tag == DT_STRTAB) {
            strtab = value;
        } else if (tag == DT_STRSZ) {
            strsz = value;
        }
    }
    if (neededOffsets.empty() || !strtab) {
        return image;
    }
    const auto mapped = FileOffset(loads, *strtab);
    if (!mapped) {
        return image;
    }
    // The table ends where DT_STRSZ says, the mapping ends or the file ends,
    // whichever comes first; a name running past that end, or longer than a
    // name can be, is not read.
    const auto [strOffset, mappedBytes] = *mapped;
    if (strOffset >= fileSize) {
        return image;
    }
    const std::uint64_t strBytes = std::min({strsz, mappedBytes, fileSize - strOffset});
    std::array<char, kMaxNameBytes> name{};
    for (const std::uint64_t offset : neededOffsets) {
        if (offset >= strBytes) {
            continue;
        }
        const std::uint64_t size = std::min(kMaxNameBytes, strBytes - offset);
        if (!source.ReadAt(strOffset + offset, size,
                           reinterpret_cast<unsigned char*>(name.data()))) {
            continue;
        }
        const auto end =
            std::find(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(size), '\0');
        if (end != name.begin() + static_cast<std::ptrdiff_t>(size)) {
            image.needed.emplace_back(name.begin(), end);
        }
    }
    return image;
}

} // namespace

std::optional<ElfReader::Image> ElfReader::Read(int fd) {
    std::array<char, kHeadBytes> head; // as much as the read fills
    ssize_t n = 0;
    do {
        n = ::pread(fd, head.data(), head.size(), 0);
    } while (n < 0 && errno == EINTR);
    return Read(fd, std::string_view(head.data(), n > 0 ? static_cast<std::size_t>(n) : 0));
}

std::optional<ElfReader::Image> ElfReader::Read(int fd, std::string_view head) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return ReadImage(Source(fd, static_cast<std::uint64_t>(st.st_size), head));
}

std::optional<ElfReader::Image> ElfReader::Parse(std::string_view bytes) {
    return ReadImage(Source(bytes));
}

} // namespace zolt
