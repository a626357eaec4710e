#pragma once

#include "platform/EntryCollator.hpp"
#include "platform/TextRules.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace zolt {

// The user's locale order with case ignored, over entries in the host's
// charset.
//
// - Equal: two entries are equal exactly when they differ in case alone: each
//   character is case-folded (simple folding, one character for one, so "ß"
//   stays apart from "ss") and the folded texts are equal code point for code
//   point. So "C:\A\X.EXE" and "c:\a\x.exe" are equal, while everything
//   else that tells two names apart keeps them apart: accents, canonically
//   equivalent spellings ("é" as one code point or as "e" and a combining
//   accent: two different files on Linux), full- and half-width forms,
//   hiragana and katakana, kana and kanji of the same reading.
// - Order: the locale's collation of the folded texts (through the
//   quaternary level, where the Japanese tailoring tells hiragana from
//   katakana), then their code points; an entry with bytes the charset cannot
//   decode last among those.
// - Charset: the host value's (TextRules::Charset()); UTF-8 when ICU does not
//   know it.
// - Bytes the charset cannot decode: such an entry is equal only to the very
//   same bytes. It sorts by its decoded text (undecodable bytes read as
//   U+FFFD), after any decodable entry of equal text, then by its bytes. So
//   two undecodable names never merge just because both became U+FFFD.
//
// Not safe for use from several threads at once (one converter is reused).
class LocaleCollator final : public EntryCollator {
public:
    // localeName is a POSIX locale name such as "ja_JP.UTF-8" or "sv_SE",
    // which names the order; "", "C" and "POSIX" (with any charset or
    // modifier) mean ICU's root order. Entries are in text.Charset().
    LocaleCollator(std::string_view localeName, const TextRules& text);
    ~LocaleCollator() override;
    LocaleCollator(const LocaleCollator&) = delete;
    LocaleCollator& operator=(const LocaleCollator&) = delete;

    // The collator for the locale the environment names for collation, over
    // entries in the host value's charset.
    [[nodiscard]] static std::unique_ptr<LocaleCollator> ForUser(const TextRules& text);

    // The first of LC_ALL, LC_COLLATE, LANG that is set and not empty, as the
    // C library chooses; "" when none is (pass nullptr for an unset one).
    [[nodiscard]] static std::string ChooseLocaleName(const char* lcAll, const char* lcCollate,
                                                      const char* lang);

    // The ICU locale id ("ja_JP") of the POSIX name, and the charset entries
    // are decoded with ("UTF-8").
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
