#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zolt {

// Entries and paths are byte strings in the host's 8-bit code page. Cutting,
// splitting, naming and showing them depends on the charset they are in, on
// which bytes separate path parts and on which bytes lead a double-byte
// character (whose second byte never counts as a separator). This value
// carries those rules so the same code serves the Linux host and the Windows
// rules the stored format was born with.
//
// The host's value is built once, at start (Host()), and handed to everything
// that reads host text: path rules, the codeset conversions, the collator and
// the windows. Nothing else asks the locale, so they cannot disagree.
class TextRules {
public:
    // The rules of the locale the environment names for character handling
    // (LC_ALL, else LC_CTYPE, else LANG, as the C library chooses), whether
    // or not the program has called setlocale: ForLocale("").
    [[nodiscard]] static TextRules Host();
    // The rules under the locale localeName names ("ja_JP.SJIS", "C.UTF-8";
    // "" for the one the environment names). Separator "/". The charset is
    // the codeset the C library gives that locale (nl_langinfo(CODESET)),
    // so "ja_JP" built for EUC-JP is EUC-JP. The C and POSIX locales count as
    // UTF-8: their 7-bit codeset cannot name a file that is not ASCII, while
    // the files on a Linux system are UTF-8 names; a locale the system lacks
    // is UTF-8 as well, since the C library then runs in the C locale. The
    // code-page-932 lead bytes only when the charset is Shift-JIS/CP932.
    [[nodiscard]] static TextRules ForLocale(const std::string& localeName);
    // Separators "\" and ":", code-page-932 lead bytes 0x81-0x9F and
    // 0xE0-0xFC, charset CP932; the program's own paths are cut to 255 bytes.
    [[nodiscard]] static TextRules Windows932();
    // Separator "/", no lead bytes, UTF-8.
    [[nodiscard]] static TextRules Posix();

    [[nodiscard]] bool IsSeparator(char c) const { return separators_.find(c) != npos; }
    [[nodiscard]] bool IsLeadByte(char c) const { return lead_[static_cast<unsigned char>(c)]; }
    // The separator used to join path parts ("/" or "\").
    [[nodiscard]] char PathSeparator() const { return separators_.front(); }
    [[nodiscard]] bool HasLeadBytes() const { return hasLead_; }
    // The charset of host text as iconv and ICU name it ("UTF-8", "SHIFT_JIS",
    // "EUC-JP", "CP932").
    [[nodiscard]] const std::string& Charset() const { return charset_; }
    // Whether a path the program names for itself (its settings file) is cut
    // to 255 bytes, as the fixed Windows buffers held no more. Linux paths
    // are not: a cut one names some other file.
    [[nodiscard]] bool CutsOwnPaths() const { return ownPaths_ == OwnPaths::Cut255; }

    // Calls f(position) for each byte of text that is a separator; the second
    // byte of a double-byte character is skipped. A lead byte at the very end
    // stands alone.
    template <typename F> void ForEachSeparator(std::string_view text, F&& f) const {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (IsLeadByte(text[i]) && i + 1 < text.size()) {
                ++i;
            } else if (IsSeparator(text[i])) {
                f(i);
            }
        }
    }

private:
    static constexpr auto npos = std::string_view::npos;
    enum class LeadBytes { None, CodePage932 };
    enum class OwnPaths { Whole, Cut255 };
    TextRules(std::string_view separators, std::string charset, LeadBytes lead, OwnPaths ownPaths);

    std::string separators_;
    std::string charset_;
    std::array<bool, 256> lead_{};
    bool hasLead_ = false;
    OwnPaths ownPaths_ = OwnPaths::Whole;
};

} // namespace zolt
