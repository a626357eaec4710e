#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

namespace zolt::test {

// One Japanese locale of those the build generated, per codeset.
struct JapaneseLocale {
    const char* name;    // the locale's name, for LC_ALL
    const char* codeset; // what nl_langinfo(CODESET) reports for it
};
inline constexpr JapaneseLocale kUtf8{"ja_JP.UTF-8", "UTF-8"};
inline constexpr JapaneseLocale kShiftJis{"ja_JP.SJIS", "SHIFT_JIS"};
inline constexpr JapaneseLocale kEucJp{"ja_JP.eucJP", "EUC-JP"};

// Makes the generated locales visible to the C library for a scope (it reads
// LOCPATH at every setlocale and newlocale).
class GeneratedLocales {
public:
    GeneratedLocales() {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): tests set the environment on one thread
        if (const char* old = std::getenv("LOCPATH")) {
            previous_ = old;
            hadOne_ = true;
        }
        ::setenv("LOCPATH", ZOLT_TEST_LOCALES, 1);
    }
    ~GeneratedLocales() {
        if (hadOne_) {
            ::setenv("LOCPATH", previous_.c_str(), 1);
        } else {
            ::unsetenv("LOCPATH");
        }
    }
    GeneratedLocales(const GeneratedLocales&) = delete;
    GeneratedLocales& operator=(const GeneratedLocales&) = delete;

private:
    std::string previous_;
    bool hadOne_ = false;
};

// The whole C locale switched for a scope, then back.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // False when the C library has no such locale; the old one is kept then.
    [[nodiscard]] bool Active() const { return active_; }

private:
    GeneratedLocales path_;
    std::string previous_;
    bool active_ = false;
};

} // namespace zolt::test
