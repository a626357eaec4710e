#include "platform/LocaleCollator.hpp"

#include "platform/HostCodeset.hpp"

#include <cstdlib>
#include <stdexcept>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>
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

// "ja_JP.UTF-8@mod" -> {"ja_JP", "UTF-8"}: the charset from the name.
std::pair<std::string, std::string> SplitPosixName(std::string_view name) {
    const std::size_t at = name.find('@');
    if (at != std::string_view::npos) {
        name = name.substr(0, at);
    }
    const std::size_t dot = name.find('.');
    std::string_view id = name.substr(0, dot);
    std::string_view charset = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (id == "C" || id == "POSIX") {
        id = "";
    }
    return {std::string(id), std::string(charset)};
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
};

LocaleCollator::LocaleCollator(std::string_view localeName) : icu_(std::make_unique<Icu>()) {
    std::tie(icuLocale_, charset_) = SplitPosixName(localeName);
    if (std::string codeset = LocaleCodeset(std::string(localeName)); !codeset.empty()) {
        charset_ = std::move(codeset);
    }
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
    icu_->collator->setAttribute(UCOL_STRENGTH, UCOL_IDENTICAL, status);

    const std::string_view language = std::string_view(locale.getLanguage());
    if (language == "tr" || language == "az") {
        icu_->foldOptions = U_FOLD_CASE_EXCLUDE_SPECIAL_I;
    }
}

LocaleCollator::~LocaleCollator() = default;

std::unique_ptr<LocaleCollator> LocaleCollator::ForUser() {
    // Read once, on the one thread, before anything could change the environment.
    return std::make_unique<LocaleCollator>(
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        ChooseLocaleName(std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG")));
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
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U16_NEXT(icu.decoded.data(), i, length, c);
        c = u_foldCase(c, icu.foldOptions);
        if (U_IS_BMP(c)) {
            icu.folded.push_back(static_cast<char16_t>(c));
        } else {
            icu.folded.push_back(U16_LEAD(c));
            icu.folded.push_back(U16_TRAIL(c));
        }
    }

    // ICU keys end in their only zero byte, so a key followed by more bytes
    // still sorts as the key alone would against any other key.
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
    if (icu.substituted) {
        key += '\x01';
        key.append(entry);
    }
    return key;
}

} // namespace zolt
