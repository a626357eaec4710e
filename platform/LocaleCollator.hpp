#pragma once

#include "platform/EntryCollator.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace zolt {

// The user's locale order with case ignored, over entries in the locale's
// charset.
//
// - Case: each character is case-folded (simple folding, one character for
//   one, so "ß" stays apart from "ss") and the folded text is collated at
//   identical strength. So "C:\A\X.EXE" and "c:\a\x.exe" are equal, while
//   everything else that tells two texts apart stays: accents, full- and
//   half-width forms, hiragana and katakana (the Japanese tailoring puts the
//   last two below the tertiary level, where plain secondary or tertiary
//   strength would merge distinct names). Texts equal but for case sort by
//   the locale's rules, then by code point.
// - Charset: the codeset the C library gives the locale (nl_langinfo), so
//   "ja_JP" built for EUC-JP decodes as EUC-JP; the C and POSIX locales count
//   as UTF-8. For a locale the system lacks, the charset of its name
//   ("ja_JP.SJIS" -> SJIS); UTF-8 when the name has none or ICU does not know it.
// - Bytes the charset cannot decode: such an entry is equal only to the very
//   same bytes. It sorts by its decoded text (undecodable bytes read as
//   U+FFFD), after any decodable entry of equal text, then by its bytes. So
//   two undecodable names never merge just because both became U+FFFD.
//
// Not safe for use from several threads at once (one converter is reused).
class LocaleCollator final : public EntryCollator {
public:
    // localeName is a POSIX locale name such as "ja_JP.UTF-8" or "sv_SE";
    // "", "C" and "POSIX" (with any charset or modifier) mean ICU's root order.
    explicit LocaleCollator(std::string_view localeName);
    ~LocaleCollator() override;
    LocaleCollator(const LocaleCollator&) = delete;
    LocaleCollator& operator=(const LocaleCollator&) = delete;

    // The collator for the locale the environment names for collation.
    [[nodiscard]] static std::unique_ptr<LocaleCollator> ForUser();

    // The first of LC_ALL, LC_COLLATE, LANG that is set and not empty, as the
    // C library chooses; "" when none is (pass nullptr for an unset one).
    [[nodiscard]] static std::string ChooseLocaleName(const char* lcAll, const char* lcCollate,
                                                      const char* lang);

    // The ICU locale id ("ja_JP") and the charset ("UTF-8") of a POSIX name.
    [[nodiscard]] const std::string& IcuLocale() const { return icuLocale_; }
    [[nodiscard]] const std::string& Charset() const { return charset_; }

    [[nodiscard]] std::string SortKey(std::string_view entry) const override;

private:
    struct Icu;
    std::string icuLocale_;
    std::string charset_;
    std::unique_ptr<Icu> icu_;
};

} // namespace zolt
