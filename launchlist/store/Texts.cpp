/*
 * Composes the program's messages as byte strings in the host charset. Each function passes only
 * its fixed UTF-8 parts through HostFromUtf8 and joins paths, entries and values in unchanged,
 * because these are host bytes already and converting them again could garble them. Nothing is
 * kept between calls, and the finished string goes back to the caller to show.
 */
#include "launchlist/store/Texts.hpp"

#include "platform/HostCodeset.hpp"

namespace zolt {

std::string StartedMessage(std::string_view fileName, const TextRules& text) {
    return std::string(fileName) + HostFromUtf8(texts::kStartedSuffix, text);
}

std::string IndexOutOfRangeMessage(std::int32_t index, const TextRules& text) {
    // The digits are plain ASCII and need no conversion. A negative index keeps its sign, so -1
    // ends the message with "(-1)".
    return HostFromUtf8(texts::kIndexOutOfRangePrefix, text) + std::to_string(index) +
           HostFromUtf8(texts::kIndexOutOfRangeSuffix, text);
}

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

std::string StartFailedMessage(const std::string& entry, StartFailure failure,
                               const std::string& systemText, const TextRules& text) {
    std::string why;
    // Each case fills only the reason in the parentheses; the entry and the text around it are the
    // same for every failure.
    switch (failure) {
    case StartFailure::NoSuchFile:
        why = HostFromUtf8(texts::kNoSuchFile, text);
        break;
    case StartFailure::NotOnPath:
        why = HostFromUtf8(texts::kNotOnPath, text);
        break;
    case StartFailure::NotExecutable:
        why = HostFromUtf8(texts::kNotExecutable, text);
        break;
    case StartFailure::None:
    case StartFailure::Refused:
        // Only this branch uses systemText. It is joined without conversion, which relies on it
        // being ASCII.
        why = systemText;
        break;
    }
    return entry + HostFromUtf8(texts::kStartFailedInfix, text) + why +
           HostFromUtf8(texts::kStartFailedSuffix, text);
}

std::string NotStorableMessage(const std::string& entry, const TextRules& text) {
    return entry + HostFromUtf8(texts::kNotStorableSuffix, text);
}

std::string AlreadyRegisteredMessage(const TextRules& text) {
    return HostFromUtf8(texts::kAlreadyRegistered, text);
}

} // namespace zolt
