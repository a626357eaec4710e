#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zolt {

// Entries and paths are byte strings in the host's 8-bit code page. Cutting,
// splitting and naming them depends on which bytes separate path parts and
// which bytes lead a double-byte character (whose second byte never counts as
// a separator). This value carries those rules so the same code serves the
// Linux host and the Windows rules the stored format was born with.
class TextRules {
public:
    // Separator "/"; the code-page-932 lead bytes only when the current
    // locale's charset is Shift-JIS/CP932 (nl_langinfo(CODESET)).
    [[nodiscard]] static TextRules Host();
    // Separators "\" and ":", code-page-932 lead bytes 0x81-0x9F and 0xE0-0xFC.
    [[nodiscard]] static TextRules Windows932();
    // Separator "/", no lead bytes.
    [[nodiscard]] static TextRules Posix();

    [[nodiscard]] bool IsSeparator(char c) const { return separators_.find(c) != npos; }
    [[nodiscard]] bool IsLeadByte(char c) const { return lead_[static_cast<unsigned char>(c)]; }
    // The separator used to join path parts ("/" or "\").
    [[nodiscard]] char PathSeparator() const { return separators_.front(); }
    [[nodiscard]] bool HasLeadBytes() const { return hasLead_; }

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
    TextRules(std::string_view separators, bool cp932Lead);

    std::string separators_;
    std::array<bool, 256> lead_{};
    bool hasLead_ = false;
};

// Fixed storage of the stored format holds at most this many bytes of a path.
inline constexpr std::size_t kMaxPathBytes = 255;

// The first 255 bytes of text (a double-byte character at the cut may be split,
// as the stored format always did).
[[nodiscard]] std::string CutTo255(std::string_view text);

// The text after the last separator of entry; the whole entry when it has none.
[[nodiscard]] std::string_view FileNamePart(std::string_view entry, const TextRules& rules);

} // namespace zolt
