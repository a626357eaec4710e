// Any bytes: the reader neither crashes nor hangs, no value exceeds the 1023
// bytes a read can deliver, no name or value holds a line ending; reading in
// small pieces finds exactly what reading the bytes whole finds, and what a
// plain reading of the whole text by the documented rules finds, and so does
// reading the same text saved as UTF-16; a rewrite in small pieces gives the
// same bytes as one in large pieces, and one that changes nothing gives the
// bytes back.
#include "launchlist/store/ProfileFile.hpp"
#include "launchlist/store/ProfileText.hpp"
#include "platform/AsciiCase.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

// section, name, value, whether the line has one
using Found = std::tuple<std::string, std::string, std::string, bool>;

constexpr std::string_view kSections[] = {"S", "Item", "ItemCount", ""};

std::vector<Found> Read(const zolt::WholeFile::ReadAt& bytes, std::size_t chunkBytes) {
    std::vector<Found> found;
    (void)zolt::ProfileFile::Scan(
        bytes, kSections,
        [&found](std::string_view section, const zolt::ProfileFile::Key& key) {
            if (key.value.size() > zolt::ProfileFile::kMaxValueBytes ||
                key.name.find_first_of("\r\n") != std::string_view::npos ||
                key.value.find_first_of("\r\n") != std::string_view::npos ||
                section.find_first_of("\r\n") != std::string_view::npos) {
                std::abort();
            }
            found.emplace_back(section, key.name, key.value, key.hasValue);
            return zolt::ProfileFile::ScanStep::Continue;
        },
        chunkBytes);
    return found;
}

zolt::WholeFile::ReadAt InMemory(std::string_view bytes) {
    return [bytes](std::uint64_t offset, char* into, std::size_t n) -> ssize_t {
        return offset >= bytes.size()
                   ? 0
                   : static_cast<ssize_t>(
                         bytes.substr(static_cast<std::size_t>(offset)).copy(into, n));
    };
}

std::vector<Found> Read(std::string_view bytes, std::size_t chunkBytes) {
    return Read(InMemory(bytes), chunkBytes);
}

bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsTrimmed(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsTrimmed(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// The rules of ProfileFile.hpp applied to the whole text at once, line by line.
std::vector<Found> ReadPlainly(std::string_view bytes) {
    std::vector<Found> found;
    std::vector<std::string> seen; // sections asked for, met already
    bool inWanted = false;
    std::string section;
    for (bool first = true; !bytes.empty(); first = false) {
        const std::size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
        std::string_view line = bytes.substr(0, end);
        std::size_t next = end;
        if (end < bytes.size()) {
            next += bytes.substr(end).starts_with("\r\n") ? 2 : 1;
        }
        bytes.remove_prefix(next);
        if (first && line.starts_with("\xEF\xBB\xBF")) {
            line.remove_prefix(3);
        }
        const std::string_view content = Trim(line);
        if (content.empty() || content.front() == ';') {
            continue;
        }
        if (content.front() == '[' && content.find(']') != std::string_view::npos) {
            std::string_view name = content.substr(1);
            name = Trim(name.substr(0, name.rfind(']')));
            inWanted = false;
            for (std::string_view wanted : kSections) {
                if (name.size() <= zolt::ProfileFile::kMaxNameBytes &&
                    zolt::AsciiEqualIgnoringCase(name, wanted)) {
                    bool met = false;
                    for (const std::string& s : seen) {
                        met = met || zolt::AsciiEqualIgnoringCase(s, name);
                    }
                    inWanted = !met;
                    seen.emplace_back(name);
                    section = name;
                    break;
                }
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inWanted) {
            continue;
        }
        if (equals == std::string_view::npos) {
            if (content.size() <= zolt::ProfileFile::kMaxNameBytes) {
                found.emplace_back(section, content, "", false);
            }
            continue;
        }
        const std::string_view name = Trim(line.substr(0, equals));
        std::string_view value = line.substr(equals + 1);
        value = Trim(value.substr(0, value.find('\0')));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        if (name.size() <= zolt::ProfileFile::kMaxNameBytes) {
            found.emplace_back(section, name, value.substr(0, zolt::ProfileFile::kMaxValueBytes),
                               true);
        }
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<Found> whole = Read(bytes, bytes.size() + 1);
    // The piece size comes from the input, so the fuzzer steers where pieces split.
    const std::size_t chunk = size == 0 ? 1 : 1 + data[0] % 8;
    if (Read(bytes, chunk) != whole || ReadPlainly(bytes) != whole) {
        std::abort();
    }
    const zolt::ProfileFile::Change changes[] = {{"ItemCount", "Count", "2"},
                                                 {"Item", "File0", "/a"},
                                                 {"Item", "File1", "/b"},
                                                 {"S", "k", ""}};
    if (zolt::ProfileFile::Apply(bytes, changes, chunk) !=
        zolt::ProfileFile::Apply(bytes, changes, bytes.size() + 1)) {
        std::abort();
    }
    // Writing what the file already reads as changes nothing: the first key
    // found is the first of its name.
    std::vector<zolt::ProfileFile::Change> same;
    if (!whole.empty()) {
        const auto& [section, name, value, hasValue] = whole.front();
        if (hasValue && value.size() < zolt::ProfileFile::kMaxValueBytes) {
            same.push_back({section, name, value});
        }
    }
    if (zolt::ProfileFile::Apply(bytes, same, chunk) != bytes) {
        std::abort();
    }
    // The same text saved as UTF-16 reads alike (where it is UTF-8 text).
    std::string utf16;
    zolt::ProfileText::Encoder encoder(
        [&utf16](std::string_view units) {
            utf16.append(units);
            return true;
        },
        zolt::ProfileText::Encoding::Utf16Le);
    if (!bytes.starts_with("\xEF\xBB\xBF") && encoder.Add(bytes) && encoder.Flush() &&
        !utf16.empty()) {
        const zolt::WholeFile::ReadAt raw = InMemory(utf16);
        if (zolt::ProfileText::Detect(raw) != zolt::ProfileText::Encoding::Utf16Le ||
            Read(zolt::ProfileText::Decoded(raw, zolt::ProfileText::Encoding::Utf16Le), chunk) !=
                whole) {
            std::abort();
        }
    }
    return 0;
}
