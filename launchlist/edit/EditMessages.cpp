/*
 * Turns fixed UTF-8 texts into host-charset messages, ready to show or throw.
 */
#include "launchlist/edit/EditMessages.hpp"

#include "platform/HostCodeset.hpp"

namespace zolt {

// Only the suffix is converted: entry is already host bytes, and a second conversion could garble
// the path.
std::string NotStorableMessage(const std::string& entry, const TextRules& text) {
    return entry + HostFromUtf8(texts::kNotStorableSuffix, text);
}

std::string AlreadyRegisteredMessage(const TextRules& text) {
    return HostFromUtf8(texts::kAlreadyRegistered, text);
}

} // namespace zolt
