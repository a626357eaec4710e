#pragma once

#include "platform/TextRules.hpp"

#include <string>
#include <string_view>

namespace zolt {

// The properties dialog's messages, as UTF-8 literals, composed in the host
// charset as the settings file's are (store/Texts.hpp).
namespace texts {

// An entry the settings file cannot hold.
inline constexpr std::string_view kNotStorableSuffix =
    " は登録できません。改行か前後の空白を含むパスは保存できません";
// The information box after adding a path that is listed already.
inline constexpr std::string_view kAlreadyRegistered = "そのファイルはすでに登録されています。";

} // namespace texts

// Each message in text's charset; the arguments are host bytes.
[[nodiscard]] std::string NotStorableMessage(const std::string& entry, const TextRules& text);
[[nodiscard]] std::string AlreadyRegisteredMessage(const TextRules& text);

} // namespace zolt
