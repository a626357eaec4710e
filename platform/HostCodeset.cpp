#include "platform/HostCodeset.hpp"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <string_view>

namespace zolt {
namespace {

[[nodiscard]] bool IsUtf8(std::string_view charset) {
    return charset == "UTF-8";
}

// One conversion descriptor, closed when it goes.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (Valid()) {
            iconv_close(cd_);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // iconv_open reports failure as (iconv_t)-1.
    [[nodiscard]] bool Valid() const {
        return cd_ != reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr)
    }
    [[nodiscard]] iconv_t Get() const { return cd_; }

private:
    iconv_t cd_;
};

// The bytes of the UTF-8 character that starts text: its lead byte and the
// continuation bytes that follow, at most as many as the lead announces.
std::size_t Utf8CharacterLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t announced = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t length = 1;
    while (length < announced && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0U) == 0x80U) {
        ++length;
    }
    return length;
}

enum class Unit { Byte, Utf8Character };

// Converts from -> to, putting `replacement` for each input unit that cannot
// be converted (a byte, or a whole UTF-8 character) and going on with the
// next one. The text as it is when the C library has no such conversion.
std::string Convert(std::string_view text, const char* to, const char* from,
                    std::string_view replacement, Unit unit) {
    const Iconv cd(to, from);
    if (!cd.Valid()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() * 2);
    std::array<char, 256> buffer{};
    // iconv takes a char** for its input but never writes through it.
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    const auto step = [&](char** input, std::size_t* left) {
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        const std::size_t result = iconv(cd.Get(), input, left, &dst, &dstLeft);
        const int error = errno;
        out.append(buffer.data(), static_cast<std::size_t>(dst - buffer.data()));
        return result == static_cast<std::size_t>(-1) ? error : 0;
    };
    while (inLeft > 0) {
        const int error = step(&in, &inLeft);
        if (error == 0 || error == E2BIG) {
            continue;
        }
        // EILSEQ, or EINVAL for a sequence cut off at the end.
        out.append(replacement);
        const std::size_t skip =
            unit == Unit::Utf8Character ? Utf8CharacterLength(std::string_view(in, inLeft)) : 1;
        in += skip;
        inLeft -= skip;
    }
    // Back to the initial shift state, for codesets that have one.
    while (step(nullptr, nullptr) == E2BIG) {
    }
    return out;
}

} // namespace

std::string HostFromUtf8(std::string_view utf8, const TextRules& text) {
    if (IsUtf8(text.Charset())) {
        return std::string(utf8);
    }
    return Convert(utf8, text.Charset().c_str(), "UTF-8", "?", Unit::Utf8Character);
}

std::string Utf8FromHost(std::string_view host, const TextRules& text) {
    if (IsUtf8(text.Charset())) {
        return std::string(host);
    }
    return Convert(host, "UTF-8", text.Charset().c_str(), "\xEF\xBF\xBD", Unit::Byte);
}

} // namespace zolt
