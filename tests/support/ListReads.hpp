#pragma once

#include "launchlist/store/SettingsFile.hpp"

#include <string>
#include <vector>

namespace zolt::test {

// The whole list as one use reads it: the count, then that many entries,
// from one open of the file.
[[nodiscard]] inline std::vector<std::string> ReadList(const SettingsFile& settings) {
    const SettingsFile::Reading list = settings.Open();
    return list.ReadIni(list.ReadCount());
}

} // namespace zolt::test
