/*
 * Builds the byte rules for host text, either from a locale or as fixed presets. ForLocale reads
 * the locale's codeset, folds its spelling to recognise Shift-JIS and chooses the lead bytes to
 * match. The constructor turns that choice into a table indexed by byte value.
 */
#include "platform/TextRules.hpp"

#include "platform/AsciiCase.hpp"

#include <algorithm>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <type_traits>

namespace zolt {

namespace {

// The charset name with case and punctuation dropped: "Shift_JIS" -> "shiftjis".
std::string Folded(std::string_view charset) {
    std::string name;
    for (char c : charset) {
        const char lower = AsciiLower(c);
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            name += lower;
        }
    }
    return name;
}

bool IsShiftJisCharset(std::string_view charset) {
    const std::string name = Folded(charset);
    // Compared after folding, so these names must be lower case without punctuation: "Windows-31J"
    // arrives as "windows31j".
    return name == "shiftjis" || name == "sjis" || name == "cp932" || name == "windows31j" ||
           name == "mskanji" || name == "ibm943";
}

struct LocaleFree {
    void operator()(locale_t locale) const { ::freelocale(locale); }
};
using LocalePtr = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree>;

} // namespace

TextRules::TextRules(std::string_view separators, std::string charset, LeadBytes lead,
                     OwnPaths ownPaths)
    : separators_(separators), charset_(std::move(charset)),
      hasLead_(lead == LeadBytes::CodePage932), ownPaths_(ownPaths) {
    // 0xA0 to 0xDF stay false: the half-width katakana there are single bytes and lead nothing.
    if (hasLead_) {
        for (int b = 0x81; b <= 0x9F; ++b) {
            lead_[static_cast<std::size_t>(b)] = true;
        }
        for (int b = 0xE0; b <= 0xFC; ++b) {
            lead_[static_cast<std::size_t>(b)] = true;
        }
    }
}

TextRules TextRules::Host() {
    return ForLocale("");
}

TextRules TextRules::ForLocale(const std::string& localeName) {
    std::string charset = "UTF-8";
    // A locale object of its own: the process locale may not be set yet, and
    // setting it here would change what the rest of the program sees.
    if (const LocalePtr locale(::newlocale(LC_CTYPE_MASK, localeName.c_str(), locale_t{}));
        locale) {
        const char* codeset = ::nl_langinfo_l(CODESET, locale.get());
        // The C locale's "ANSI_X3.4-1968" folds to "ansix341968" and leaves UTF-8 in place. The
        // name is copied into charset before the locale that may own it is freed.
        if (codeset != nullptr && *codeset != '\0' && Folded(codeset) != "ansix341968") {
            charset = codeset;
        }
    }
    // Must come before the return, which moves charset away.
    const LeadBytes lead = IsShiftJisCharset(charset) ? LeadBytes::CodePage932 : LeadBytes::None;
    return {"/", std::move(charset), lead, OwnPaths::Whole};
}

TextRules TextRules::Windows932() {
    // The backslash comes first because PathSeparator returns the front character.
    return {"\\:", "CP932", LeadBytes::CodePage932, OwnPaths::Cut255};
}

TextRules TextRules::Posix() {
    return {"/", "UTF-8", LeadBytes::None, OwnPaths::Whole};
}

} // namespace zolt
