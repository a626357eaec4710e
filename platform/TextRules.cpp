#include "platform/TextRules.hpp"

#include <algorithm>
#include <cctype>
#include <langinfo.h>
#include <locale.h>

namespace zolt {

namespace {

bool IsShiftJisCharset(std::string_view codeset) {
    std::string name;
    for (char c : codeset) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return name == "SHIFTJIS" || name == "SJIS" || name == "CP932" || name == "WINDOWS31J" ||
           name == "MSKANJI" || name == "IBM943";
}

} // namespace

TextRules::TextRules(std::string_view separators, bool cp932Lead)
    : separators_(separators), hasLead_(cp932Lead) {
    if (cp932Lead) {
        for (int b = 0x81; b <= 0x9F; ++b) {
            lead_[static_cast<std::size_t>(b)] = true;
        }
        for (int b = 0xE0; b <= 0xFC; ++b) {
            lead_[static_cast<std::size_t>(b)] = true;
        }
    }
}

TextRules TextRules::Host() {
    // The user's locale from the environment, whether or not the program has
    // called setlocale yet.
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", locale_t{});
    if (locale == locale_t{}) {
        return Posix();
    }
    const char* codeset = ::nl_langinfo_l(CODESET, locale);
    const bool shiftJis = codeset != nullptr && IsShiftJisCharset(codeset);
    ::freelocale(locale);
    return TextRules("/", shiftJis);
}

TextRules TextRules::Windows932() {
    return TextRules("\\:", true);
}

TextRules TextRules::Posix() {
    return TextRules("/", false);
}

std::string CutTo255(std::string_view text) {
    return std::string(text.substr(0, std::min(text.size(), kMaxPathBytes)));
}

std::string_view FileNamePart(std::string_view entry, const TextRules& rules) {
    std::size_t start = 0;
    rules.ForEachSeparator(entry, [&](std::size_t i) { start = i + 1; });
    return entry.substr(start);
}

} // namespace zolt
