#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zolt {

// Whether a display server answers, asked the cheap way: a connection to its
// socket, opened and closed at once, with no protocol spoken and no library
// of its kind loaded. A server that accepts the connection but would then
// refuse the client (X authorization) still counts as reachable.
namespace DisplayServer {

// Where the local X servers listen: X<n> in this folder, and the abstract
// socket of the same name.
inline constexpr std::string_view kXSocketFolder = "/tmp/.X11-unix";

// Whether the X display that display names (DISPLAY's form) accepts a
// connection:
//   ":N[.S]", "unix:N[.S]", "unix/…:N[.S]"  the local socket of display N
//       (the abstract one, then the file X<N> in socketFolder);
//   "HOST:N[.S]", "tcp/HOST:N[.S]"          TCP port 6000+N on HOST;
//   "/PATH[:N[.S]]"                         the socket file PATH.
// A TCP attempt gives up after timeout. False for a value of no such form.
[[nodiscard]] bool XReachable(std::string_view display,
                              std::string_view socketFolder = kXSocketFolder,
                              std::chrono::milliseconds timeout = std::chrono::seconds(3));

// The socket a Wayland client connects to for display (WAYLAND_DISPLAY's
// form): display itself when absolute, else display in runtimeFolder
// (XDG_RUNTIME_DIR, which must then be absolute). Nothing otherwise.
[[nodiscard]] std::optional<std::string> WaylandSocket(std::string_view display,
                                                       const char* runtimeFolder);

// Whether the Unix stream socket at path accepts a connection (a listener
// whose queue is full counts: it is there).
[[nodiscard]] bool UnixSocketReachable(const std::string& path);

} // namespace DisplayServer

} // namespace zolt
