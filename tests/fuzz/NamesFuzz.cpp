// The file-name part and the settings-file name under both rule sets: no
// crash, the name part is a tail of the entry holding no separator of its own,
// and the settings path stays within 255 bytes.
#include "launchlist/SettingsFile.hpp"
#include "platform/TextRules.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(std::string_view path, const zolt::TextRules& rules) {
    const std::string_view name = zolt::FileNamePart(path, rules);
    if (!path.ends_with(name)) {
        std::abort();
    }
    bool separator = false;
    rules.ForEachSeparator(name, [&](std::size_t) { separator = true; });
    if (separator) {
        std::abort();
    }
    const std::string ini = zolt::SettingsFile::IniFileName(path, rules);
    if (ini.size() > zolt::kMaxPathBytes ||
        (path.size() + 4 <= zolt::kMaxPathBytes && !ini.ends_with(".INI"))) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    Check(path, zolt::TextRules::Windows932());
    Check(path, zolt::TextRules::Posix());
    return 0;
}
