// Writing a list over any existing file, then reading it, gives the list back
// from the very file the write says it made, and the file's foreign lines
// survive byte for byte and in order.
// Input: the old file, a 0xFF byte, then entries separated by 0xFE.
#include "launchlist/store/EntryRules.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "platform/AccountFacts.hpp"
#include "platform/PathWalk.hpp"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The last part runs to the end of the text, because substr cuts a too-long length there. Empty
// parts are kept and empty text gives one empty part, so an input that ends right at its 0xFF byte
// asks for a list of one empty entry.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t begin = 0;;) {
        const std::size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end - begin));
        if (end == std::string_view::npos) {
            return parts;
        }
        begin = end + 1;
    }
}

// What a read trims around a value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

// Values that a read returns unchanged: what a writer can promise to keep.
bool Storable(std::string_view entry) {
    // A read strips one matching pair of quotes, so 'a' would come back as a. A lone quote has no
    // partner, hence the size of at least two.
    const bool quoted = entry.size() >= 2 && (entry.front() == '"' || entry.front() == '\'') &&
                        entry.back() == entry.front();
    return entry.size() <= zolt::kMaxPathBytes &&
           entry.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos &&
           !quoted && (entry.empty() || (!IsBlank(entry.front()) && !IsBlank(entry.back())));
}

// Blanks are dropped and capitals lowered before comparing, so " File 0=x" counts as a key the
// writer may replace. The section is not looked at and filename=x matches too, so such lines are
// left out of the survival check wherever they stand.
bool IsOurKey(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    std::string key;
    for (char c : line.substr(0, eq)) {
        if (!IsBlank(c)) {
            key += static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
        }
    }
    return key == "count" || key.starts_with("file");
}

const std::string& Folder() {
    // The static makes one folder for the whole process, so later runs overwrite the same file.
    // mkdtemp fills in the X letters in place and needs a writable string.
    static const std::string folder = [] {
        // A memory file system keeps the flush to disk from dominating each run.
        std::string templ =
            ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/zolt-fuzz-XXXXXX" : "/tmp/zolt-fuzz-XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr) {
            std::abort();
        }
        return templ;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\xFF');
    const std::string_view original = input.substr(0, split);
    std::vector<std::string> list;
    if (split != std::string_view::npos) {
        for (std::string_view entry : Split(input.substr(split + 1), '\xFE')) {
            if (Storable(entry)) {
                list.emplace_back(entry);
            }
        }
    }

    const std::string path = Folder() + "/zolt.INI";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(original.data(), static_cast<std::streamsize>(original.size()));
    }
    static const zolt::SystemWalker walker;
    const zolt::SettingsFile settings(path, zolt::TextRules::Posix(), walker,
                                      zolt::UserFacts::OfThisProcess());
    const zolt::SettingsFile::Judged made = settings.WriteIni(list);
    const zolt::SettingsFile::Reading read = settings.Open();
    if (read.Judgement() != made || read.ReadCount() != static_cast<std::int32_t>(list.size()) ||
        read.ReadIni(read.ReadCount()) != list) {
        std::abort();
    }

    std::ifstream in(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t cursor = 0;
    for (std::string_view line : Split(original, '\n')) {
        for (std::string_view part : Split(line, '\r')) {
            if (part.empty() || IsOurKey(part)) {
                continue;
            }
            cursor = written.find(part, cursor);
            if (cursor == std::string::npos) {
                std::abort();
            }
            cursor += part.size();
        }
    }
    return 0;
}
