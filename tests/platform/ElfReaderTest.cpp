/*
 * Feeds ElfReader images made in memory, sound or damaged, and checks which needed library names
 * it reports. ElfImage writes the image: set its options, call Build, and only then change bytes,
 * because Build starts the buffer afresh and sets the offsets the damage relies on. ReadBytes puts
 * the result through both the descriptor reader and the memory parser and requires one answer.
 * Bytes with an unusable header give no image, while a usable header with broken tables gives an
 * image with fewer names or none. The last test reads real programs.
 */
#include "platform/ElfReader.hpp"

#include "platform/UniqueFd.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <bit>
#include <cstdint>
#include <elf.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zolt {
namespace {

using testing::ElementsAre;
using testing::IsSubsetOf;

// A small dynamically linked ELF image written field by field, so every class
// and byte order can be made on any host: header, a PT_LOAD mapping the whole
// file at kBase, a PT_DYNAMIC, the dynamic entries and the string table.
struct ElfImage {
    // The address at which file offset 0 is mapped. It is not zero, so a reader that took an
    // address for a file offset would miss the string table.
    static constexpr std::uint64_t kBase = 0x400000;

    // Selects the 64-bit layout, or the 32-bit one when false; big below selects the byte order of
    // each number written.
    bool wide = true;
    bool big = false;
    std::uint16_t machine = EM_X86_64;
    std::vector<std::string> needed{"libX11.so.6", "libc.so.6"};
    // How many DT_NEEDED entries name each of them.
    std::size_t repeats = 1;

    // Build fills the buffer and these offsets; a test may then use them to find the field it
    // wants to damage.
    std::string bytes;
    std::size_t phoff = 0;
    std::size_t dynOff = 0;
    std::size_t strOff = 0;

    // Writes the low size bytes of value in the image's byte order and grows the buffer if needed.
    // For Put(18, 0x3e, 2), a big-endian image shifts by 8 and then 0, giving 00 3e; a
    // little-endian one gives 3e 00.
    void Put(std::size_t at, std::uint64_t value, int size) {
        if (bytes.size() < at + size) {
            bytes.resize(at + size, '\0');
        }
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (big ? size - 1 - i : i);
            bytes[at + i] = static_cast<char>((value >> shift) & 0xff);
        }
    }
    void Word(std::size_t at, std::uint64_t value) { Put(at, value, wide ? 8 : 4); }

    // An entry is a tag and a value of one Word each, so the value starts at half this size.
    [[nodiscard]] std::size_t DynEntry() const { return wide ? 16 : 8; }

    ElfImage& Build() {
        const std::size_t ehdr = wide ? 64 : 52;
        const std::size_t phent = wide ? 56 : 32;
        phoff = ehdr;
        dynOff = phoff + 2 * phent;
        // The three extra entries are DT_STRTAB, DT_STRSZ and the closing DT_NULL; strOff is wrong
        // if this count and the entries written below disagree.
        const std::size_t dynCount = needed.size() * repeats + 3;
        strOff = dynOff + dynCount * DynEntry();
        // The table opens with a NUL, so the first name has offset 1. With the default names,
        // libX11.so.6 takes 11 bytes and its NUL, which puts libc.so.6 at 13.
        std::string strings(1, '\0');
        std::vector<std::size_t> offsets;
        for (const std::string& name : needed) {
            offsets.push_back(strings.size());
            strings += name + '\0';
        }
        // The string table comes last, so the file ends with the NUL of the last name. Removing
        // one byte leaves that name unterminated.
        bytes.assign(strOff + strings.size(), '\0');
        bytes.replace(strOff, strings.size(), strings);

        // The literal is split because E is a hex digit and would otherwise be read as part of the
        // \x7f escape.
        bytes.replace(0, 4,
                      "\x7f"
                      "ELF");
        bytes[EI_CLASS] = static_cast<char>(wide ? ELFCLASS64 : ELFCLASS32);
        bytes[EI_DATA] = static_cast<char>(big ? ELFDATA2MSB : ELFDATA2LSB);
        bytes[EI_VERSION] = EV_CURRENT;
        Put(16, ET_DYN, 2);
        Put(18, machine, 2);
        Put(20, EV_CURRENT, 4);
        // Up to offset 24 both classes share one header layout. From there on addresses differ in
        // width, so each field needs its own offset per class.
        Word(wide ? 32 : 28, phoff);
        Put(wide ? 52 : 40, ehdr, 2);
        Put(wide ? 54 : 42, phent, 2);
        Put(wide ? 56 : 44, 2, 2);

        // The two classes order the program header differently: the 64-bit one has its flags right
        // after the type, which moves the offset to byte 8 instead of 4. Fields not written here
        // stay zero.
        const auto segment = [&](std::size_t at, std::uint32_t type, std::uint64_t offset,
                                 std::uint64_t size) {
            Put(at, type, 4);
            if (wide) {
                Put(at + 8, offset, 8);
                Put(at + 16, kBase + offset, 8);
                Put(at + 32, size, 8);
                Put(at + 40, size, 8);
            } else {
                Put(at + 4, offset, 4);
                Put(at + 8, kBase + offset, 4);
                Put(at + 16, size, 4);
                Put(at + 20, size, 4);
            }
        };
        segment(phoff, PT_LOAD, 0, bytes.size());
        segment(phoff + phent, PT_DYNAMIC, dynOff, dynCount * DynEntry());

        std::size_t at = dynOff;
        const auto entry = [&](std::uint64_t tag, std::uint64_t value) {
            Word(at, tag);
            Word(at + DynEntry() / 2, value);
            at += DynEntry();
        };
        for (const std::size_t offset : offsets) {
            for (std::size_t i = 0; i < repeats; ++i) {
                entry(DT_NEEDED, offset);
            }
        }
        // DT_STRTAB holds an address, which the reader must map back through PT_LOAD, while
        // DT_NEEDED holds an offset into the string table.
        entry(DT_STRTAB, kBase + strOff);
        entry(DT_STRSZ, strings.size());
        entry(DT_NULL, 0);
        return *this;
    }
};

// Reads bytes from a file, and checks that parsing them in memory agrees,
// and so does a read that was handed any part of the file's first bytes.
std::optional<ElfReader::Image> ReadBytes(const std::string& bytes) {
    test::TempDir dir;
    const std::string file = dir / "image";
    test::WriteBytes(file, bytes);
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    auto image = ElfReader::Read(fd.get());
    EXPECT_EQ(ElfReader::Parse(bytes), image);
    // The lengths cover no head, a single byte, one byte less than a 64-bit header, half the file
    // and all of it. For files shorter than 63 bytes substr simply stops at the end.
    for (const std::size_t head :
         {std::size_t{0}, std::size_t{1}, std::size_t{63}, bytes.size() / 2, bytes.size()}) {
        EXPECT_EQ(ElfReader::Read(fd.get(), std::string_view(bytes).substr(0, head)), image)
            << head;
    }
    return image;
}

struct LayoutCase {
    const char* name;
    bool wide;
    bool big;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class ElfLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(ElfLayoutTest, ReadsTheNeededLibrariesOfEveryClassAndByteOrder) {
    ElfImage elf;
    elf.wide = GetParam().wide;
    elf.big = GetParam().big;
    const auto image = ReadBytes(elf.Build().bytes);
    ASSERT_TRUE(image.has_value());
    EXPECT_THAT(image->needed, ElementsAre("libX11.so.6", "libc.so.6"));
    EXPECT_TRUE(image->startable);
    // Only pointer width and byte order decide the expectation; the machine field keeps its
    // default in all four layouts.
    const bool hostLike =
        elf.wide == (sizeof(void*) == 8) && elf.big == (std::endian::native == std::endian::big);
    EXPECT_EQ(image->native, hostLike);
}

// Every prefix of the file and every byte of its header and tables set to
// 0xff: the reader never reads out of bounds (run under the sanitizers). A cut
// file never yields a name it does not hold; a damaged one may point at other
// bytes, but never yields more names than it has DT_NEEDED entries.
TEST_P(ElfLayoutTest, TruncatedOrDamagedImagesYieldNoMoreThanTheyHold) {
    ElfImage elf;
    elf.wide = GetParam().wide;
    elf.big = GetParam().big;
    const std::string good = elf.Build().bytes;
    for (std::size_t size = 0; size < good.size(); ++size) {
        const auto image = ReadBytes(good.substr(0, size));
        if (image) {
            EXPECT_THAT(image->needed, IsSubsetOf({"libX11.so.6", "libc.so.6"})) << size;
        }
    }
    // Stops before the string table, so the names themselves stay intact and only the header and
    // the tables that lead to them are damaged.
    for (std::size_t at = 0; at < elf.strOff; ++at) {
        std::string bad = good;
        bad[at] = '\xff';
        const auto image = ReadBytes(bad);
        if (image) {
            EXPECT_LE(image->needed.size(), 2u) << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ElfLayoutTest,
                         testing::Values(LayoutCase{"little64", true, false},
                                         LayoutCase{"big64", true, true},
                                         LayoutCase{"little32", false, false},
                                         LayoutCase{"big32", false, true}),
                         test::CaseName{});

TEST(ElfReaderTest, HostileTablesAreReadOnlyWithinTheirBounds) {
    struct Case {
        const char* name;
        // Runs after Build, when the offsets are set. A plain function pointer is enough because
        // the lambdas capture nothing.
        void (*damage)(ElfImage&);
        std::vector<std::string> needed;
    };
    // The damage assumes the default 64-bit image: dynamic entries 0 and 1 are the names, 2 is
    // DT_STRTAB, 3 is DT_STRSZ and 4 is DT_NULL, each with its value 8 bytes in. A table size of 5
    // ends inside the first name, which starts at 1, and before the second at 13, so neither is
    // reported.
    const std::vector<Case> cases{
        {"stringTableNotMapped",
         [](ElfImage& e) { e.Word(e.dynOff + 2 * e.DynEntry() + 8, 0x10); },
         {}},
        {"stringTableSizeHuge",
         [](ElfImage& e) { e.Word(e.dynOff + 3 * e.DynEntry() + 8, ~0ULL); },
         {"libX11.so.6", "libc.so.6"}},
        {"stringTableCutBeforeSecondName",
         [](ElfImage& e) { e.Word(e.dynOff + 3 * e.DynEntry() + 8, 5); },
         {}},
        {"neededOffsetPastTable",
         [](ElfImage& e) { e.Word(e.dynOff + 8, 1 << 20); },
         {"libc.so.6"}},
        {"lastNameWithoutTerminator", [](ElfImage& e) { e.bytes.pop_back(); }, {"libX11.so.6"}},
        {"programHeadersPastEnd", [](ElfImage& e) { e.Word(32, ~0ULL - 8); }, {}},
        {"programHeaderEntriesHuge",
         [](ElfImage& e) {
             // Entry size and entry count both become 65535, which claims a program header table
             // of about 4 GB.
             e.Put(54, 0xffff, 2);
             e.Put(56, 0xffff, 2);
         },
         {}},
        {"dynamicPastEnd", [](ElfImage& e) { e.Word(e.phoff + 56 + 8, 1ULL << 40); }, {}},
        {"dynamicWithoutTerminator",
         [](ElfImage& e) { e.Word(e.dynOff + 4 * e.DynEntry(), DT_DEBUG); },
         {"libX11.so.6", "libc.so.6"}},
        {"loadSegmentWraps", [](ElfImage& e) { e.Word(e.phoff + 8, ~0ULL - 4); }, {}},
    };
    for (const Case& c : cases) {
        ElfImage elf;
        elf.Build();
        c.damage(elf);
        const auto image = ReadBytes(elf.bytes);
        // The header is still usable, so an image must come back even where no name can be read.
        ASSERT_TRUE(image.has_value()) << c.name;
        EXPECT_EQ(image->needed, c.needed) << c.name;
    }
}

// What a file costs is bounded whatever it says: each name is read by itself
// and no longer than a path can be, and only so many entries count. A real
// program's name stays readable however large its string table is.
TEST(ElfReaderTest, HostileDynamicSectionsCostABoundedRead) {
    struct Case {
        const char* name;
        std::vector<std::string> needed;
        std::size_t repeats;
        std::vector<std::string> expected;
    };
    const std::string huge(std::size_t{16} << 20, 'a');
    // Reading the 16 MiB name again for each of 65000 entries would cost about a terabyte. The
    // last two cases mark the limit: 4095 bytes and a NUL fill 4096 and are accepted, one byte
    // more is not.
    const std::vector<Case> cases{
        {"manyEntriesOnOneHugeName", {huge}, 65000, {}},
        {"nameAfterSixteenMegabytesOfStrings", {huge, "libX11.so.6"}, 1, {"libX11.so.6"}},
        {"longestName", {std::string(4095, 'b')}, 1, {std::string(4095, 'b')}},
        {"nameLongerThanAPath", {std::string(4096, 'b')}, 1, {}},
    };
    for (const Case& c : cases) {
        ElfImage elf;
        elf.needed = c.needed;
        elf.repeats = c.repeats;
        const auto image = ReadBytes(elf.Build().bytes);
        ASSERT_TRUE(image.has_value()) << c.name;
        EXPECT_EQ(image->needed, c.expected) << c.name;
    }
    // Short, valid names this time, so only the cap on entries can shorten the list. The test
    // accepts any count from 1 to 1024 and does not fix the exact cap.
    ElfImage many;
    many.needed = {"libX11.so.6"};
    many.repeats = 65000;
    const auto image = ReadBytes(many.Build().bytes);
    ASSERT_TRUE(image.has_value());
    EXPECT_THAT(image->needed, testing::Each("libX11.so.6"));
    EXPECT_GE(image->needed.size(), 1U);
    EXPECT_LE(image->needed.size(), 1024U);
}

TEST(ElfReaderTest, NonElfAndUnusableHeadersAreNotImages) {
    ElfImage elf;
    elf.Build();
    std::string badClass = elf.bytes;
    // The defined classes are 1 and 2, and a data encoding of 0 means none, so neither header
    // tells how to read the rest.
    badClass[EI_CLASS] = 3;
    std::string badData = elf.bytes;
    badData[EI_DATA] = 0;
    for (const std::string& bytes : {std::string(), std::string("#!/bin/sh\n"),
                                     std::string("\x7f"
                                                 "EL"),
                                     badClass, badData}) {
        EXPECT_FALSE(ReadBytes(bytes).has_value()) << bytes;
    }
}

TEST(ElfReaderTest, RealProgramsBuiltForTheTests) {
    const auto read = [](const char* file) {
        const UniqueFd fd(::open(file, O_RDONLY | O_CLOEXEC));
        return ElfReader::Read(fd.get());
    };
    const auto window = read(ZOLT_WINDOW_PROGRAM);
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(window->native);
    EXPECT_THAT(window->needed, testing::Contains("libX11.so.6"));
    const auto terminal = read(ZOLT_TERMINAL_PROGRAM);
    ASSERT_TRUE(terminal.has_value());
    // The sanitizer build links its runtimes into every program it builds.
    std::vector<std::string> needed = terminal->needed;
    // The dot in each prefix matches the library whatever version follows, and keeps other
    // libraries whose names merely begin alike.
    std::erase_if(needed, [](const std::string& name) {
        return name.starts_with("libasan.") || name.starts_with("libubsan.");
    });
    EXPECT_THAT(needed, ElementsAre("libc.so.6"));
}

} // namespace
} // namespace zolt
