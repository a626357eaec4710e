/*
 * Builds the user-visible messages by converting the fixed UTF-8 texts with HostFromUtf8 and
 * joining them to the caller's names and paths, whose bytes are passed on unchanged.
 */
#include "launchlist/Texts.hpp"

#include "platform/HostCodeset.hpp"

namespace zolt {

std::string StartedMessage(std::string_view fileName) {
    return std::string(fileName) + HostFromUtf8(texts::kStartedSuffix);
}

std::string IndexOutOfRangeMessage(std::int32_t index) {
    // The digits are plain ASCII, so only the text around them is converted.
    return HostFromUtf8(texts::kIndexOutOfRangePrefix) + std::to_string(index) +
           HostFromUtf8(texts::kIndexOutOfRangeSuffix);
}

std::string WriteRefusedMessage(const std::string& path) {
    return path + HostFromUtf8(texts::kWriteRefusedSuffix);
}

std::string UntrustedListMessage(const std::string& path) {
    return path + HostFromUtf8(texts::kUntrustedListSuffix);
}

std::string NotStorableMessage(const std::string& entry) {
    return entry + HostFromUtf8(texts::kNotStorableSuffix);
}

std::string AlreadyRegisteredMessage() {
    return HostFromUtf8(texts::kAlreadyRegistered);
}

} // namespace zolt
