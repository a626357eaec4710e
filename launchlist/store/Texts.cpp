#include "launchlist/store/Texts.hpp"

#include "platform/HostCodeset.hpp"

namespace zolt {

std::string StartedMessage(std::string_view fileName, const TextRules& text) {
    return std::string(fileName) + HostFromUtf8(texts::kStartedSuffix, text);
}

std::string IndexOutOfRangeMessage(std::int32_t index, const TextRules& text) {
    return HostFromUtf8(texts::kIndexOutOfRangePrefix, text) + std::to_string(index) +
           HostFromUtf8(texts::kIndexOutOfRangeSuffix, text);
}

std::string WriteRefusedMessage(const std::string& path, const TextRules& text) {
    return path + HostFromUtf8(texts::kWriteRefusedSuffix, text);
}

std::string UntrustedListMessage(const std::string& path, const TextRules& text) {
    return path + HostFromUtf8(texts::kUntrustedListSuffix, text);
}

std::string MalformedCountMessage(const std::string& path, const std::string& value,
                                  const TextRules& text) {
    return path + HostFromUtf8(texts::kMalformedCountInfix, text) + value +
           HostFromUtf8(texts::kMalformedCountSuffix, text);
}

std::string NotStorableMessage(const std::string& entry, const TextRules& text) {
    return entry + HostFromUtf8(texts::kNotStorableSuffix, text);
}

std::string AlreadyRegisteredMessage(const TextRules& text) {
    return HostFromUtf8(texts::kAlreadyRegistered, text);
}

} // namespace zolt
