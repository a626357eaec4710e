#pragma once

#include "platform/Launcher.hpp"
#include "platform/TextRules.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace zolt {

// The program's own texts, as UTF-8 literals. A message is composed in the
// host charset (text.Charset()): its literal parts are converted, the paths and
// names it quotes are host bytes already, so the window shows the whole
// message with one conversion.
namespace texts {

// The message line: "<file name>を起動してみました。".
inline constexpr std::string_view kStartedSuffix = "を起動してみました。";
// An empty launch list: "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (<index>)".
inline constexpr std::string_view kIndexOutOfRangePrefix = "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (";
inline constexpr std::string_view kIndexOutOfRangeSuffix = ")";
// A refused write of the settings file: "<path> に書き込めません".
inline constexpr std::string_view kWriteRefusedSuffix = " に書き込めません";
// A settings file that is there but may not be read: "<path> を読み込めません".
inline constexpr std::string_view kReadRefusedSuffix = " を読み込めません";
// A settings file that others could have written, which is therefore not used.
inline constexpr std::string_view kUntrustedListSuffix =
    " は他のユーザーが書き換えられるため使えません";
// A count that is no number: "<path> の Count の値「<value>」は数値ではありません".
inline constexpr std::string_view kMalformedCountInfix = " の Count の値「";
inline constexpr std::string_view kMalformedCountSuffix = "」は数値ではありません";
// An entry the settings file cannot hold.
inline constexpr std::string_view kNotStorableSuffix =
    " は登録できません。改行か前後の空白を含むパスは保存できません";
// A drawn entry that did not start: "<entry> を起動できません (<why>)", why
// being one of these or the system's own text for a refused start.
inline constexpr std::string_view kStartFailedInfix = " を起動できません (";
inline constexpr std::string_view kStartFailedSuffix = ")";
inline constexpr std::string_view kNoSuchFile = "ファイルがありません";
inline constexpr std::string_view kNotOnPath = "PATH にありません";
inline constexpr std::string_view kNotExecutable = "実行できるファイルではありません";
// The information box after adding a path that is listed already.
inline constexpr std::string_view kAlreadyRegistered = "そのファイルはすでに登録されています。";

} // namespace texts

// Each message in text's charset; the arguments are host bytes.
[[nodiscard]] std::string StartedMessage(std::string_view fileName, const TextRules& text);
[[nodiscard]] std::string IndexOutOfRangeMessage(std::int32_t index, const TextRules& text);
[[nodiscard]] std::string WriteRefusedMessage(const std::string& path, const TextRules& text);
[[nodiscard]] std::string ReadRefusedMessage(const std::string& path, const TextRules& text);
[[nodiscard]] std::string UntrustedListMessage(const std::string& path, const TextRules& text);
[[nodiscard]] std::string MalformedCountMessage(const std::string& path, const std::string& value,
                                                const TextRules& text);
// systemText (ASCII, the system's text for the errno) is the reason of a
// Refused start; the other failures have their own.
[[nodiscard]] std::string StartFailedMessage(const std::string& entry, StartFailure failure,
                                             const std::string& systemText, const TextRules& text);
[[nodiscard]] std::string NotStorableMessage(const std::string& entry, const TextRules& text);
[[nodiscard]] std::string AlreadyRegisteredMessage(const TextRules& text);

} // namespace zolt
