// Any bytes: the reader neither crashes nor hangs, and no value exceeds the
// 1023 bytes a read can deliver.
#include "ProfileFile.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const zolt::ProfileFile file = zolt::ProfileFile::Parse(bytes);
    for (std::string_view section : {"ItemCount", "Item", "", "a"}) {
        for (const auto& key : file.Keys(section)) {
            if (key.value.size() > zolt::ProfileFile::kMaxValueBytes ||
                key.name.find_first_of("\r\n") != std::string_view::npos ||
                key.value.find_first_of("\r\n") != std::string_view::npos) {
                std::abort();
            }
        }
        const auto count = file.Get(section, "Count");
        if (count && count->size() > zolt::ProfileFile::kMaxValueBytes) {
            std::abort();
        }
    }
    return 0;
}
