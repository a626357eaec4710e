/*
 * Probes displays against real listening sockets and checks how display names are read. ListenUnix
 * and TcpListener own their sockets, so leaving an inner block stops the server, and the checks
 * after it ask about a display that has gone. Two tables cover names alone: X display names that
 * must be rejected, and the socket path a Wayland display name stands for.
 */
#include "platform/DisplayServer.hpp"

#include "platform/UniqueFd.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <ostream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>

namespace zolt {
namespace {

// A listening Unix stream socket at a path, or under an abstract name.
UniqueFd ListenUnix(const std::string& name, bool abstract = false) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte. Copying from index 1 leaves the zero that the
    // initialization put at index 0. The name must fit sun_path with one byte to spare.
    std::memcpy(&address.sun_path[abstract ? 1 : 0], name.data(), name.size());
    // The extra byte is the closing zero of a path or the leading zero of an abstract name. The
    // length is part of an abstract name, so one byte more would bind a different one.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
    if (!fd.ok() || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd.get(), 4) != 0) {
        throw std::runtime_error("cannot listen on " + name);
    }
    return fd;
}

// A listening TCP socket on 127.0.0.1 at a port the system picks, and the X
// display number that port serves (6000 + N).
struct TcpListener {
    UniqueFd fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    int display = -1;

    TcpListener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // sin_port is still 0, which asks the system for a free port. getsockname then writes the
        // chosen one back into address.
        if (!fd.ok() || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd.get(), 4) != 0 ||
            ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        // Port 40123 gives display 34123. A port below 6000 gives a negative number, which the
        // caller has to rule out.
        display = ntohs(address.sin_port) - 6000;
    }
};

TEST(DisplayServerTest, ReachesALocalXDisplayByItsSocketFileOrAbstractName) {
    const test::TempDir dir;
    const std::string folder = dir.path().string();
    {
        const UniqueFd server = ListenUnix(folder + "/X5");
        // Each spelling leads to the file X5 in the given folder, and the screen after the dot
        // changes nothing.
        for (const char* display : {":5", ":5.0", "unix:5", "unix/unix:5.1"}) {
            EXPECT_TRUE(DisplayServer::XReachable(display, folder)) << display;
        }
        EXPECT_FALSE(DisplayServer::XReachable(":6", folder));
    }
    // The file stays behind its closed server: a stale socket is no display.
    EXPECT_FALSE(DisplayServer::XReachable(":5", folder));

    // Leaves no file behind, so the next check can succeed only through the abstract name, made of
    // the same folder and X7.
    const UniqueFd abstract = ListenUnix(folder + "/X7", true);
    EXPECT_TRUE(DisplayServer::XReachable(":7", folder));
}

TEST(DisplayServerTest, ReachesAnXDisplayOverTcpAndNotOnceItIsGone) {
    std::string display;
    {
        const TcpListener server;
        ASSERT_GE(server.display, 0) << "the system picked a port below 6000";
        // Declared outside the block so that the same name can be asked for again once the server
        // is closed.
        display = "127.0.0.1:" + std::to_string(server.display);
        EXPECT_TRUE(DisplayServer::XReachable(display)) << display;
        EXPECT_TRUE(DisplayServer::XReachable("tcp/" + display + ".0")) << display;
    }
    EXPECT_FALSE(DisplayServer::XReachable(display)) << display;
}

TEST(DisplayServerTest, ReachesAnXDisplayNamedByItsSocketPath) {
    const test::TempDir dir;
    // The name has a colon and a number like a host's display would, but it is a path to an
    // existing socket.
    const std::string socket = dir / "org.x:0";
    const UniqueFd server = ListenUnix(socket);
    EXPECT_TRUE(DisplayServer::XReachable(socket));
    // A screen number after the path is no part of it.
    EXPECT_TRUE(DisplayServer::XReachable(socket + ".1"));
    EXPECT_FALSE(DisplayServer::XReachable(dir / "other:0"));
}

struct MalformedCase {
    const char* name;
    const char* display;
    friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }
};

class DisplayServerMalformedTest : public testing::TestWithParam<MalformedCase> {};

// Whatever the folder holds, these name no display at all.
TEST_P(DisplayServerMalformedTest, IsNoDisplay) {
    const test::TempDir dir;
    // Display 0 really listens here. Reading ":0." or ":0.a" leniently as ":0" would therefore
    // reach it and fail the test.
    const UniqueFd server = ListenUnix(dir / "X0");
    EXPECT_FALSE(DisplayServer::XReachable(GetParam().display, dir.path().string()));
}

// PortPast65535 asks for port 6000 + 60000 = 66000. Cut to 16 bits that would be port 464, so the
// range must be checked before the number is narrowed.
INSTANTIATE_TEST_SUITE_P(
    Values, DisplayServerMalformedTest,
    testing::Values(MalformedCase{"Empty", ""}, MalformedCase{"ColonOnly", ":"},
                    MalformedCase{"NoColon", "0"}, MalformedCase{"Letters", ":x"},
                    MalformedCase{"EmptyScreen", ":0."}, MalformedCase{"LettersInScreen", ":0.a"},
                    MalformedCase{"Negative", ":-0"}, MalformedCase{"Decnet", "host::0"},
                    MalformedCase{"UnknownProtocol", "carrier/:0"},
                    MalformedCase{"PortPast65535", "127.0.0.1:60000"},
                    MalformedCase{"LineBreak", ":0\n"}),
    test::CaseName{});

struct WaylandCase {
    const char* name;
    const char* display;
    // Null stands for an unset variable. An absolute display name does not need the folder.
    const char* runtimeFolder;
    std::optional<std::string> socket;
    friend void PrintTo(const WaylandCase& c, std::ostream* os) { *os << c.name; }
};

class DisplayServerWaylandTest : public testing::TestWithParam<WaylandCase> {};

TEST_P(DisplayServerWaylandTest, FindsTheSocket) {
    EXPECT_EQ(DisplayServer::WaylandSocket(GetParam().display, GetParam().runtimeFolder),
              GetParam().socket);
}

// A trailing slash on the folder is not doubled. A relative folder gives no socket, as the result
// would depend on the working folder.
INSTANTIATE_TEST_SUITE_P(
    Values, DisplayServerWaylandTest,
    testing::Values(WaylandCase{"InTheRuntimeFolder", "wayland-0", "/run/user/1000",
                                "/run/user/1000/wayland-0"},
                    WaylandCase{"TrailingSlash", "wayland-1", "/run/user/1000/",
                                "/run/user/1000/wayland-1"},
                    WaylandCase{"Absolute", "/tmp/w/socket", nullptr, "/tmp/w/socket"},
                    WaylandCase{"NoRuntimeFolder", "wayland-0", nullptr, std::nullopt},
                    WaylandCase{"RelativeRuntimeFolder", "wayland-0", "run", std::nullopt},
                    WaylandCase{"Empty", "", "/run/user/1000", std::nullopt}),
    test::CaseName{});

TEST(DisplayServerTest, ReachesAUnixSocketOnlyWhileItListens) {
    const test::TempDir dir;
    const std::string path = dir / "wayland-0";
    {
        const UniqueFd server = ListenUnix(path);
        EXPECT_TRUE(DisplayServer::UnixSocketReachable(path));
    }
    // The socket file is still there after the close, so its mere existence must not count as
    // reachable.
    EXPECT_FALSE(DisplayServer::UnixSocketReachable(path));
    test::WriteBytes(dir / "file", "");
    EXPECT_FALSE(DisplayServer::UnixSocketReachable(dir / "file"));
    EXPECT_FALSE(DisplayServer::UnixSocketReachable(dir / "missing"));
}

} // namespace
} // namespace zolt
