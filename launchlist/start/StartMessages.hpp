#pragma once

#include "launchlist/start/Launcher.hpp"
#include "platform/TextRules.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace zolt {

// A start's messages, as UTF-8 literals, composed in the host charset as the
// settings file's are (store/Texts.hpp).
namespace texts {

// The message line: "<file name>を起動してみました。".
inline constexpr std::string_view kStartedSuffix = "を起動してみました。";
// An empty launch list: "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (<index>)".
inline constexpr std::string_view kIndexOutOfRangePrefix = "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (";
inline constexpr std::string_view kIndexOutOfRangeSuffix = ")";
// A drawn entry that did not start: "<entry> を起動できません (<why>)", why
// being one of these or the system's own text for a refused start.
inline constexpr std::string_view kStartFailedInfix = " を起動できません (";
inline constexpr std::string_view kStartFailedSuffix = ")";
inline constexpr std::string_view kNoSuchFile = "ファイルがありません";
inline constexpr std::string_view kNotFullPath = "フルパスではありません";
inline constexpr std::string_view kNotOnPath = "PATH にありません";
inline constexpr std::string_view kNotExecutable = "実行できるファイルではありません";

} // namespace texts

// Each message in text's charset; the arguments are host bytes.
[[nodiscard]] std::string StartedMessage(std::string_view fileName, const TextRules& text);
[[nodiscard]] std::string IndexOutOfRangeMessage(std::int32_t index, const TextRules& text);
// systemText (ASCII, the system's text for the errno) is the reason of a
// Refused start; the other failures have their own.
[[nodiscard]] std::string StartFailedMessage(const std::string& entry, StartFailure failure,
                                             const std::string& systemText, const TextRules& text);

} // namespace zolt
