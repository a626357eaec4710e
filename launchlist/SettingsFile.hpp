#pragma once

#include "TextRules.hpp"
#include "Texts.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// The settings file that holds the launch list:
//
//   [ItemCount]
//   Count=N
//   [Item]
//   File0=...
//   File(N-1)=...
//
// Each operation opens the file by path and releases it before returning.
class SettingsFile {
public:
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}

    // The settings path for an executable: its extension (from the last "."
    // with no separator after it) replaced by ".INI", or ".INI" appended when
    // there is none; then cut to 255 bytes.
    [[nodiscard]] static std::string IniFileName(std::string_view executablePath,
                                                 const TextRules& rules);

    // A count text as the stored format reads it: "0x"/"0X" on a text longer
    // than two characters, or a leading "$", is hexadecimal (up to 32 bits,
    // read as a signed 32-bit pattern); otherwise an optionally signed decimal
    // that fits in 32 bits. Anything else is 0.
    [[nodiscard]] static std::int32_t ParseCount(std::string_view text);

    // Whether entry would be read back exactly as written: no line break or
    // NUL byte in it (WriteIni refuses those) and no blank at either end (a
    // read trims it).
    [[nodiscard]] static bool Storable(std::string_view entry);

    [[nodiscard]] const std::string& Path() const { return path_; }

    // ItemCount/Count; 0 for a missing or unreadable file, section or key.
    [[nodiscard]] std::int32_t ReadCount() const;

    // At most this many entries are read, whatever the count says: a hand-made
    // Count=2147483647 would otherwise fill memory with copies of the last entry.
    static constexpr std::int32_t kMaxEntries = 1'000'000;

    // File0 .. File(count-1) of section Item in order, each cut to 255 bytes.
    // A missing key repeats the entry before it (an empty entry for File0).
    // Nothing for count <= 0; at most kMaxEntries. Reading never fails.
    [[nodiscard]] std::vector<std::string> ReadIni(std::int32_t count) const;

    // Writes Count = list size, then File0 .. File(size-1) in list order, in one
    // replacement of the file. Keys past the new count stay; all other lines
    // stay byte for byte. Throws Error("<path> に書き込めません") when the write
    // is refused, or when an entry holds a line break or a NUL byte (it would
    // read back as a shorter entry, and a different program would start); the
    // old file is then exactly as it was.
    void WriteIni(const std::vector<std::string>& list) const;

private:
    std::string path_;
};

} // namespace zolt
