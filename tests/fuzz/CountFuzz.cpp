// The count conversion takes any text; a number it prints reads back as itself.
#include "launchlist/store/SettingsFile.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)zolt::SettingsFile::ParseCount(text);
    if (size >= sizeof(std::int32_t)) {
        std::int32_t n = 0;
        std::memcpy(&n, data, sizeof n);
        if (zolt::SettingsFile::ParseCount(std::to_string(n)) != n) {
            std::abort();
        }
    }
    return 0;
}
