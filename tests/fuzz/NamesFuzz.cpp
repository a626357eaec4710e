// The file-name part and the settings-file name under both rule sets: no
// crash, the name part is a tail of the entry holding no separator of its own,
// and the settings path keeps the program's folder: cut to 255 bytes only
// under the Windows rules, whole and ending in ".INI" under the host's.
#include "launchlist/store/EntryRules.hpp"
#include "launchlist/store/SettingsFile.hpp"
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
    const std::string ini = zolt::SettingsLocation::IniFileName(path, rules);
    const bool fits = path.size() + 4 <= zolt::kMaxPathBytes;
    if ((rules.CutsOwnPaths() && ini.size() > zolt::kMaxPathBytes) ||
        ((fits || !rules.CutsOwnPaths()) && !ini.ends_with(".INI")) ||
        (!rules.CutsOwnPaths() && !ini.starts_with(path.substr(0, path.size() - name.size())))) {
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
