// Any bytes: the reader neither crashes nor hangs, no value exceeds the 1023
// bytes a read can deliver, no name or value holds a line ending, and reading
// in small pieces finds exactly what reading the bytes whole finds.
#include "launchlist/store/ProfileFile.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using Found = std::tuple<std::string, std::string, std::string>; // section, name, value

std::vector<Found> Read(std::string_view bytes, std::size_t chunkBytes) {
    std::vector<Found> found;
    zolt::ProfileFile::ScanBytes(
        bytes,
        [&found](std::string_view section, const zolt::ProfileFile::Key& key) {
            if (key.value.size() > zolt::ProfileFile::kMaxValueBytes ||
                key.name.find_first_of("\r\n") != std::string_view::npos ||
                key.value.find_first_of("\r\n") != std::string_view::npos ||
                section.find_first_of("\r\n") != std::string_view::npos) {
                std::abort();
            }
            found.emplace_back(section, key.name, key.value);
            return zolt::ProfileFile::ScanStep::Continue;
        },
        chunkBytes);
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<Found> whole = Read(bytes, bytes.size() + 1);
    // The piece size comes from the input, so the fuzzer steers where pieces split.
    const std::size_t chunk = size == 0 ? 1 : 1 + data[0] % 8;
    if (Read(bytes, chunk) != whole) {
        std::abort();
    }
    return 0;
}
