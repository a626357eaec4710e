#include "platform/DisplayFacts.hpp"

#include "platform/DisplayServer.hpp"
#include "platform/Environment.hpp"

#include <string_view>
#include <vector>

namespace zolt {

DisplayFacts DisplayFacts::OfThisProcess() {
    return {Environment::Variable("QT_QPA_PLATFORM"), Environment::Variable("DISPLAY"),
            Environment::Variable("WAYLAND_DISPLAY")};
}

bool SystemDisplayProbe::XReachable(const std::string& display) const {
    return DisplayServer::XReachable(display);
}

bool SystemDisplayProbe::WaylandReachable(const std::string& display) const {
    const std::optional<std::string> runtime = Environment::Variable("XDG_RUNTIME_DIR");
    const std::optional<std::string> socket =
        DisplayServer::WaylandSocket(display, runtime ? runtime->c_str() : nullptr);
    return socket && DisplayServer::UnixSocketReachable(*socket);
}

bool SystemDisplayProbe::WaylandPluginInstalled() const {
    std::vector<std::string> folders;
    if (const std::optional<std::string> path = Environment::Variable("QT_PLUGIN_PATH")) {
        std::string_view rest = *path;
        for (;;) {
            const std::size_t colon = rest.find(':');
            folders.emplace_back(rest.substr(0, colon));
            if (colon == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(colon + 1);
        }
    }
    folders.push_back(qtPluginFolder_);
    folders.push_back(programFolder_);
    FollowAll follow;
    for (const std::string& folder : folders) {
        // Only absolute folders are looked in: a walk starts at the root.
        if (!folder.starts_with('/')) {
            continue;
        }
        for (const char* plugin : {"libqwayland-generic.so", "libqwayland-egl.so"}) {
            const std::string path = folder + "/platforms/" + plugin;
            if (walker_.Look(path, follow).end() == Arrival::End::Reached) {
                return true;
            }
        }
    }
    return false;
}

} // namespace zolt
