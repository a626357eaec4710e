#include "platform/LocaleCollator.hpp"

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <vector>

namespace zolt {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Substitutes as ICU would, but remembers that it had to, so the entry can
// keep its own bytes as a tie-break.
void NoteAndSubstitute(const void* context, UConverterToUnicodeArgs* args, const char* codeUnits,
                       int32_t length, UConverterCallbackReason reason, UErrorCode* err) {
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
        *static_cast<bool*>(const_cast<void*>(context)) = true;
    }
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, reason, err);
}

// "ja_JP.UTF-8@mod" -> "ja_JP"; "" for C and POSIX, ICU's root.
std::string IcuLocaleId(std::string_view name) {
    const std::string_view id = name.substr(0, name.find_first_of(".@"));
    return id == "C" || id == "POSIX" ? std::string() : std::string(id);
}

// Appends c as UTF-8, whose bytes order as the code points do; 0x00 and 0x01
// escaped as 0x01 0x01 and 0x01 0x02, which keeps that order and leaves 0x00
// free to end the text.
void AppendEscapedUtf8(std::string& out, UChar32 c) {
    std::array<uint8_t, U8_MAX_LENGTH> bytes{};
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes.data(), length, c);
    for (int32_t i = 0; i < length; ++i) {
        const auto byte = static_cast<char>(bytes[static_cast<std::size_t>(i)]);
        if (byte == '\x00' || byte == '\x01') {
            out += '\x01';
            out += static_cast<char>(byte + 1);
        } else {
            out += byte;
        }
    }
}

ConverterPtr OpenConverter(std::string& charset) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter;
    if (!charset.empty()) {
        converter.reset(ucnv_open(charset.c_str(), &status));
    }
    if (!converter || U_FAILURE(status)) {
        charset = "UTF-8";
        status = U_ZERO_ERROR;
        converter.reset(ucnv_open(charset.c_str(), &status));
    }
    if (!converter || U_FAILURE(status)) {
        throw std::runtime_error("ICU cannot open a UTF-8 converter");
    }
    return converter;
}

} // namespace

struct LocaleCollator::Icu {
    std::unique_ptr<icu::Collator> collator;
    ConverterPtr converter;
    uint32_t foldOptions = U_FOLD_CASE_DEFAULT;
    // Scratch space reused across keys; also where the callback reports.
    bool substituted = false;
    std::u16string decoded;
    std::u16string folded;
    std::string codePoints;
};

LocaleCollator::LocaleCollator(std::string_view localeName, const TextRules& text)
    : icuLocale_(IcuLocaleId(localeName)), charset_(text.Charset()), icu_(std::make_unique<Icu>()) {
    icu_->converter = OpenConverter(charset_);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(icu_->converter.get(), NoteAndSubstitute, &icu_->substituted, nullptr,
                        nullptr, &status);

    const icu::Locale locale =
        icuLocale_.empty() ? icu::Locale::getRoot() : icu::Locale(icuLocale_.c_str());
    status = U_ZERO_ERROR;
    icu_->collator.reset(icu::Collator::createInstance(locale, status));
    if (!icu_->collator || U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        icu_->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (!icu_->collator || U_FAILURE(status)) {
        throw std::runtime_error("ICU has no collation data");
    }
    // Not identical strength: its last level compares the canonical
    // decompositions, which would merge "é" with "e" and a combining accent.
    // The code points of the folded text break the ties instead.
    icu_->collator->setAttribute(UCOL_STRENGTH, UCOL_QUATERNARY, status);

    const std::string_view language = std::string_view(locale.getLanguage());
    if (language == "tr" || language == "az") {
        icu_->foldOptions = U_FOLD_CASE_EXCLUDE_SPECIAL_I;
    }
}

LocaleCollator::~LocaleCollator() = default;

std::unique_ptr<LocaleCollator> LocaleCollator::ForUser(const TextRules& text) {
    // Read once, on the one thread, before anything could change the environment.
    return std::make_unique<LocaleCollator>(
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        ChooseLocaleName(std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG")),
        text);
}

std::string LocaleCollator::ChooseLocaleName(const char* lcAll, const char* lcCollate,
                                             const char* lang) {
    for (const char* name : {lcAll, lcCollate, lang}) {
        if (name != nullptr && *name != '\0') {
            return name;
        }
    }
    return {};
}

std::string LocaleCollator::SortKey(std::string_view entry) const {
    Icu& icu = *icu_;
    icu.substituted = false;
    // No charset turns a byte into more than two UTF-16 units; retry if one does.
    icu.decoded.resize(entry.size() * 2 + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucnv_toUChars(icu.converter.get(), icu.decoded.data(),
                                   static_cast<int32_t>(icu.decoded.size()), entry.data(),
                                   static_cast<int32_t>(entry.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        icu.decoded.resize(static_cast<std::size_t>(length) + 1);
        status = U_ZERO_ERROR;
        icu.substituted = false;
        length = ucnv_toUChars(icu.converter.get(), icu.decoded.data(),
                               static_cast<int32_t>(icu.decoded.size()), entry.data(),
                               static_cast<int32_t>(entry.size()), &status);
    }
    if (U_FAILURE(status)) {
        length = 0;
        icu.substituted = true;
    }

    // Simple case folding keeps the length and never joins or splits letters.
    icu.folded.clear();
    icu.codePoints.clear();
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U16_NEXT(icu.decoded.data(), i, length, c);
        c = u_foldCase(c, icu.foldOptions);
        AppendEscapedUtf8(icu.codePoints, c);
        if (U_IS_BMP(c)) {
            icu.folded.push_back(static_cast<char16_t>(c));
        } else {
            icu.folded.push_back(U16_LEAD(c));
            icu.folded.push_back(U16_TRAIL(c));
        }
    }

    // ICU keys end in their only zero byte, so what follows orders only keys
    // that ICU finds equal: the folded code points (no zero byte in them),
    // then, for an entry with undecodable bytes, a zero and its bytes.
    std::string key(icu.folded.size() * 4 + 16, '\0');
    const auto text = icu.folded.data();
    const auto textLength = static_cast<int32_t>(icu.folded.size());
    int32_t keyLength = icu.collator->getSortKey(
        text, textLength, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (keyLength > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(keyLength));
        keyLength = icu.collator->getSortKey(text, textLength,
                                             reinterpret_cast<uint8_t*>(key.data()), keyLength);
    }
    key.resize(static_cast<std::size_t>(keyLength));
    key += icu.codePoints;
    if (icu.substituted) {
        key += '\0';
        key.append(entry);
    }
    return key;
}

} // namespace zolt
