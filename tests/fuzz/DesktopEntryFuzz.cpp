// Any bytes as a desktop entry file: the reader neither crashes nor hangs, a
// group is found only where the header is, and the program an Exec names is
// never longer than the Exec value it was read from. The same bytes, sealed
// with their checksum, as the desktop index of one folder: it is read, or
// refused, without reading out of bounds, and all of an index read can be
// gone through.
#include "launchlist/start/DesktopIndex.hpp"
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

    std::string sealed(bytes);
    for (std::uint64_t sum = zolt::DesktopIndex::Checksum(bytes), i = 0; i < 8; ++i, sum >>= 8) {
        sealed += static_cast<char>(sum & 0xFF);
    }
    // The folder the seed's index was built for (corpus/desktop/index).
    const auto index = zolt::DesktopIndex::Read(sealed, {"/zolt-fuzz/apps"}, 0);
    if (index) {
        for (std::uint32_t node = 0; node < index->Nodes(); ++node) {
            (void)index->NodeStamp(node);
            zolt::DesktopIndex::Items items = index->NodeItems(node);
            for (zolt::DesktopIndex::Item item; items.Next(item);) {
                if (item.name.empty() || item.name.size() > 255) {
                    std::abort();
                }
            }
        }
        for (std::uint32_t file = 0; file < index->Files(); ++file) {
            if (index->FileAt(file).program.size() > size || index->SameIdBefore(file) > file) {
                std::abort();
            }
        }
    }
    return 0;
}
