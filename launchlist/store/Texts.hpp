#pragma once

#include "platform/TextRules.hpp"

#include <string>
#include <string_view>

namespace zolt {

// The settings file's messages, as UTF-8 literals. A message is composed in
// the host charset (text.Charset()): its literal parts are converted, the
// paths and values it quotes are host bytes already, so the window shows the
// whole message with one conversion.
namespace texts {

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
// Something at the list's name that is no regular file (a folder, a fifo, a
// socket, a link leading nowhere): "<path> は通常のファイルではないため使えません".
inline constexpr std::string_view kNotAFileSuffix = " は通常のファイルではないため使えません";
// A list whose bytes are no text the reader can take (UTF-16 that does not
// decode, or that the host charset cannot hold).
inline constexpr std::string_view kNotTextSuffix = " はテキストとして読めないため使えません";
// Written, but the folder's flush failed: the new list may not outlive a crash.
inline constexpr std::string_view kNotDurableSuffix =
    " に書き込みましたが、ディスクに残ったか確かめられません";
// Written, but the file it replaced still has a hidden name:
// "<path> に書き込みましたが、前のリストが <kept> に残っています".
inline constexpr std::string_view kOldKeptInfix = " に書き込みましたが、前のリストが ";
inline constexpr std::string_view kOldKeptSuffix = " に残っています";

} // namespace texts

// Each message in text's charset; the arguments are host bytes.
[[nodiscard]] std::string WriteRefusedMessage(const std::string& path, const TextRules& text);
[[nodiscard]] std::string ReadRefusedMessage(const std::string& path, const TextRules& text);
[[nodiscard]] std::string UntrustedListMessage(const std::string& path, const TextRules& text);
[[nodiscard]] std::string MalformedCountMessage(const std::string& path, const std::string& value,
                                                const TextRules& text);
[[nodiscard]] std::string NotAFileMessage(const std::string& path, const TextRules& text);
[[nodiscard]] std::string NotTextMessage(const std::string& path, const TextRules& text);
[[nodiscard]] std::string NotDurableMessage(const std::string& path, const TextRules& text);
[[nodiscard]] std::string OldKeptMessage(const std::string& path, const std::string& kept,
                                         const TextRules& text);

} // namespace zolt
