#include "platform/DisplayServer.hpp"

#include "platform/UniqueFd.hpp"

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace zolt {

namespace {

using Clock = std::chrono::steady_clock;

// Connects without blocking: a local listener whose queue is full answers
// EAGAIN, a remote host that never answers is given up on at the deadline.
bool Connects(int domain, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
    const UniqueFd fd(::socket(domain, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.ok()) {
        return false;
    }
    if (::connect(fd.get(), address, length) == 0) {
        return true;
    }
    if (errno == EAGAIN) {
        return domain == AF_UNIX;
    }
    if (errno != EINPROGRESS) {
        return false;
    }
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watch{fd.get(), POLLOUT, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        int error = 0;
        socklen_t size = sizeof error;
        return ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
}

// name is a file path, or an abstract socket name when abstract is set.
bool UnixConnects(std::string_view name, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    // A file path needs its terminating NUL inside sun_path.
    if (name.empty() || name.size() + offset >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(&address.sun_path[offset], name.data(), name.size());
    // Either the abstract name after its leading NUL, or the path with its
    // terminating one.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
    // The deadline never matters here: a local connect answers at once.
    return Connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length,
                    Clock::now() + std::chrono::seconds(1));
}

bool TcpConnects(const std::string& host, int port, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return false;
    }
    bool reached = false;
    for (const addrinfo* a = found; a != nullptr && !reached; a = a->ai_next) {
        reached = Connects(a->ai_family, a->ai_addr, a->ai_addrlen, deadline);
    }
    ::freeaddrinfo(found);
    return reached;
}

// "N" or "N.S", N and S decimal; the display number N.
std::optional<int> DisplayNumber(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::string_view number = text.substr(0, dot);
    int value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || number.front() < '0' || number.front() > '9' || error != std::errc{} ||
        end != number.data() + number.size() || value < 0 || value > 65535 - 6000) {
        return std::nullopt;
    }
    if (dot != std::string_view::npos) {
        const std::string_view screen = text.substr(dot + 1);
        if (screen.empty() || screen.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
    }
    return value;
}

// A socket path as X clients take it: the whole value, or without a trailing
// ".S" screen number when the whole is no file.
bool PathDisplayReachable(std::string_view display) {
    if (UnixConnects(display, false)) {
        return true;
    }
    const std::size_t dot = display.rfind('.');
    return dot != std::string_view::npos && dot + 1 < display.size() &&
           display.find_first_not_of("0123456789", dot + 1) == std::string_view::npos &&
           UnixConnects(display.substr(0, dot), false);
}

} // namespace

bool DisplayServer::XReachable(std::string_view display, std::string_view socketFolder,
                               std::chrono::milliseconds timeout) {
    if (display.starts_with('/')) {
        return PathDisplayReachable(display);
    }
    std::string_view protocol;
    std::string_view rest = display;
    if (const std::size_t slash = display.find('/'); slash != std::string_view::npos) {
        protocol = display.substr(0, slash);
        rest = display.substr(slash + 1);
    }
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string_view host = rest.substr(0, colon);
    const std::optional<int> number = DisplayNumber(rest.substr(colon + 1));
    // "HOST::N" is DECnet, which no X client here speaks.
    if (!number || host.ends_with(':')) {
        return false;
    }
    const bool local = protocol == "unix" || (protocol.empty() && (host.empty() || host == "unix"));
    if (local) {
        const std::string socket = std::string(socketFolder) + "/X" + std::to_string(*number);
        return UnixConnects(socket, true) || UnixConnects(socket, false);
    }
    if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") {
        return false;
    }
    return TcpConnects(host.empty() ? std::string("localhost") : std::string(host), 6000 + *number,
                       timeout);
}

std::optional<std::string> DisplayServer::WaylandSocket(std::string_view display,
                                                        const char* runtimeFolder) {
    if (display.empty()) {
        return std::nullopt;
    }
    if (display.starts_with('/')) {
        return std::string(display);
    }
    if (runtimeFolder == nullptr || runtimeFolder[0] != '/') {
        return std::nullopt;
    }
    std::string path(runtimeFolder);
    if (!path.ends_with('/')) {
        path += '/';
    }
    return path.append(display);
}

bool DisplayServer::UnixSocketReachable(const std::string& path) {
    return UnixConnects(path, false);
}

} // namespace zolt
