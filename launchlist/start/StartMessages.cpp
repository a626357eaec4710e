/*
 * Builds each message by joining fixed pieces, converted from UTF-8 to the host charset, with
 * arguments inserted unconverted because they are in it already.
 */
#include "launchlist/start/StartMessages.hpp"

#include "platform/HostCodeset.hpp"

namespace zolt {

std::string StartedMessage(std::string_view fileName, const TextRules& text) {
    return std::string(fileName) + HostFromUtf8(texts::kStartedSuffix, text);
}

std::string IndexOutOfRangeMessage(std::int32_t index, const TextRules& text) {
    return HostFromUtf8(texts::kIndexOutOfRangePrefix, text) + std::to_string(index) +
           HostFromUtf8(texts::kIndexOutOfRangeSuffix, text);
}

std::string StartFailedMessage(const std::string& entry, StartFailure failure,
                               const std::string& systemText, const TextRules& text) {
    std::string why;
    // There is no default, so a compiler can warn when a new StartFailure has no case here.
    switch (failure) {
    case StartFailure::NoSuchFile:
        why = HostFromUtf8(texts::kNoSuchFile, text);
        break;
    case StartFailure::NotFullPath:
        why = HostFromUtf8(texts::kNotFullPath, text);
        break;
    case StartFailure::NotOnPath:
        why = HostFromUtf8(texts::kNotOnPath, text);
        break;
    case StartFailure::NotExecutable:
        why = HostFromUtf8(texts::kNotExecutable, text);
        break;
    // The system's text needs no conversion, being ASCII.
    case StartFailure::None:
    case StartFailure::Refused:
        why = systemText;
        break;
    }
    // For entry "foo" and NotOnPath this gives "foo を起動できません (PATH にありません)", in the host charset.
    return entry + HostFromUtf8(texts::kStartFailedInfix, text) + why +
           HostFromUtf8(texts::kStartFailedSuffix, text);
}

} // namespace zolt
