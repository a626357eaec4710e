#include "launchlist/store/Texts.hpp"

#include "platform/HostCodeset.hpp"

namespace zolt {

std::string WriteRefusedMessage(const std::string& path, const TextRules& text) {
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
    return path + HostFromUtf8(texts::kMalformedCountInfix, text) + value +
           HostFromUtf8(texts::kMalformedCountSuffix, text);
}

} // namespace zolt
