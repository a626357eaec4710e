/*
 * Builds each message by plain concatenation, path first and then fixed wording from texts,
 * keeping no state and checking no argument.
 */
#include "launchlist/store/Texts.hpp"

#include "platform/HostCodeset.hpp"

namespace zolt {

std::string WriteRefusedMessage(const std::string& path, const TextRules& text) {
    // Only the suffix is converted: running the joined string through HostFromUtf8 would treat the
    // path's host bytes as UTF-8 and could garble them.
    return path + HostFromUtf8(texts::kWriteRefusedSuffix, text);
}

std::string ReadRefusedMessage(const std::string& path, const TextRules& text) {
    return path + HostFromUtf8(texts::kReadRefusedSuffix, text);
}

std::string UntrustedListMessage(const std::string& path, const TextRules& text) {
    return path + HostFromUtf8(texts::kUntrustedListSuffix, text);
}

std::string MalformedCountMessage(const std::string& path, const std::string& value,
                                  const TextRules& text) {
    // The value is quoted unchanged, so "x1" shows as 「x1」 and an empty value as 「」.
    return path + HostFromUtf8(texts::kMalformedCountInfix, text) + value +
           HostFromUtf8(texts::kMalformedCountSuffix, text);
}

std::string NotAFileMessage(const std::string& path, const TextRules& text) {
    return path + HostFromUtf8(texts::kNotAFileSuffix, text);
}

std::string NotTextMessage(const std::string& path, const TextRules& text) {
    return path + HostFromUtf8(texts::kNotTextSuffix, text);
}

std::string NotDurableMessage(const std::string& path, const TextRules& text) {
    return path + HostFromUtf8(texts::kNotDurableSuffix, text);
}

std::string OldKeptMessage(const std::string& path, const std::string& kept,
                           const TextRules& text) {
    // Both names are plain strings, so swapping them still compiles but names the wrong file as
    // left over.
    return path + HostFromUtf8(texts::kOldKeptInfix, text) + kept +
           HostFromUtf8(texts::kOldKeptSuffix, text);
}

} // namespace zolt
