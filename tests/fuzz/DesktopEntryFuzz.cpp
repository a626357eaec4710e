// Any bytes as a desktop entry file: the reader neither crashes nor hangs, a
// group is found only where the header is, and the program an Exec names is
// never longer than the Exec value it was read from.
#include "platform/DesktopEntryFile.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto entry = zolt::DesktopEntryFile::Parse(bytes);
    if (entry &&
        (bytes.find("[Desktop Entry]") == std::string_view::npos || entry->program.size() > size)) {
        std::abort();
    }
    // The whole input as one Exec value, escapes and quotes anywhere.
    if (zolt::DesktopEntryFile::ExecProgram(std::string(bytes)).size() > size) {
        std::abort();
    }
    return 0;
}
