/*
 * Binds the display questions to the running system as callbacks, so nothing is probed until one
 * is called and no answer is kept between calls. The Wayland check resolves the socket path first
 * and connects only if there is one; the plugin check owns its two folder strings and stops at the
 * first match.
 */
#include "platform/DisplayFacts.hpp"

#include "platform/DisplayServer.hpp"
#include "platform/Environment.hpp"
#include "platform/WholeFile.hpp"

#include <string_view>
#include <vector>

namespace zolt {

DisplayFacts DisplayFacts::System(std::string qtPluginFolder, std::string programFolder) {
    return DisplayFacts{
        Environment::Variable,
        [](const std::string& display) { return DisplayServer::XReachable(display); },
        [](const std::string& display) {
            const std::optional<std::string> runtime = Environment::Variable("XDG_RUNTIME_DIR");
            // Without a runtime folder an absolute display still gives a socket; a relative one
            // gives nothing, which counts as unreachable.
            const std::optional<std::string> socket =
                DisplayServer::WaylandSocket(display, runtime ? runtime->c_str() : nullptr);
            return socket && DisplayServer::UnixSocketReachable(*socket);
        },
        [qtPluginFolder = std::move(qtPluginFolder), programFolder = std::move(programFolder)] {
            std::vector<std::string> folders;
            if (const std::optional<std::string> path = Environment::Variable("QT_PLUGIN_PATH")) {
                std::string_view rest = *path;
                for (;;) {
                    // "/a::/b" gives "/a", "" and "/b"; without a colon, substr takes all that is
                    // left.
                    const std::size_t colon = rest.find(':');
                    folders.emplace_back(rest.substr(0, colon));
                    if (colon == std::string_view::npos) {
                        break;
                    }
                    rest.remove_prefix(colon + 1);
                }
            }
            folders.push_back(qtPluginFolder);
            folders.push_back(programFolder);
            for (const std::string& folder : folders) {
                // An empty folder would otherwise turn into the absolute path "/platforms/".
                if (folder.empty()) {
                    continue;
                }
                for (const char* plugin : {"libqwayland-generic.so", "libqwayland-egl.so"}) {
                    // Either plugin file is enough.
                    if (WholeFile::Exists(folder + "/platforms/" + plugin)) {
                        return true;
                    }
                }
            }
            return false;
        },
    };
}

} // namespace zolt
