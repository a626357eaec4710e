#pragma once

#include "platform/AccountFacts.hpp"
#include "platform/PathWalk.hpp"
#include "platform/XdgFacts.hpp"

#include <string>

namespace zolt {

// The folders the environment hands Zolt, its window toolkit and every
// program it starts, judged before anything is read, written or started:
// configuration (XDG_CONFIG_HOME, XDG_CONFIG_DIRS), data (XDG_DATA_HOME,
// XDG_DATA_DIRS: desktop entries, D-Bus services, icons), cache and state
// (XDG_CACHE_HOME, XDG_STATE_HOME), each as set or else as its default, and
// XDG_RUNTIME_DIR where set. What another user could put there would be read
// as the user's own: their services started, their settings and plugins
// taken.
struct XdgFolders {
    // Empty when every folder is one nobody but the user and root may add
    // files to, or could have changed the way to (PathTrust, over the whole
    // way), or, where it is missing, could make; otherwise the one line for
    // standard error that names the first that is not, or one that is named
    // by a path that is not absolute.
    //
    // Defaults: XDG_CONFIG_HOME $HOME/.config, XDG_CONFIG_DIRS /etc/xdg,
    // XDG_DATA_HOME $HOME/.local/share, XDG_DATA_DIRS
    // /usr/local/share:/usr/share, XDG_CACHE_HOME $HOME/.cache,
    // XDG_STATE_HOME $HOME/.local/state; an empty variable is unset, and a
    // default under a HOME that is not absolute is not judged (it names no
    // folder). A folder the user cannot walk to at all is no folder anyone
    // reads as the user.
    [[nodiscard]] static std::string Problem(const XdgFacts& facts, const Walker& walker,
                                             const UserFacts& user);
};

} // namespace zolt
