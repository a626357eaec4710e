#pragma once

#include <string>
#include <vector>

namespace zolt::test {

enum class LineEnd { Lf, CrLf };

// The text of a settings file that lists entries in order, with a Count that
// matches them, every line ended by lineEnd.
[[nodiscard]] inline std::string IniWith(const std::vector<std::string>& entries,
                                         LineEnd lineEnd = LineEnd::Lf) {
    const std::string end = lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
    std::string text =
        "[ItemCount]" + end + "Count=" + std::to_string(entries.size()) + end + "[Item]" + end;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        text += "File" + std::to_string(i) + "=" + entries[i] + end;
    }
    return text;
}

} // namespace zolt::test
