// Reads what the window manager and the program published on the X server,
// byte for byte, for the end-to-end scripts (xprop escapes and reformats).
//
//   zolt_x_probe name WINDOW     _NET_WM_NAME as raw bytes; exit 1 if unset
//   zolt_x_probe stacking        _NET_CLIENT_LIST_STACKING, bottom first
//   zolt_x_probe wm              the running window manager's _NET_WM_NAME
//                                (exit 1 if none has announced itself)
//
// WINDOW is a number in any base strtoul accepts (xdotool prints decimal).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace {

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;
using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The whole value of a property, or nothing if the window lacks it.
std::optional<std::vector<uint8_t>> Property(xcb_connection_t* c, xcb_window_t window,
                                             std::string_view name, xcb_atom_t type) {
    // Length in 32-bit units; large enough for any caption or client list.
    constexpr uint32_t kLongs = 1U << 20;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, Atom(c, name), type, 0, kLongs), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const auto* data = static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return std::vector<uint8_t>(data, data + length);
}

std::vector<uint32_t> Cardinals(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> values(bytes.size() / sizeof(uint32_t));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(uint32_t));
    return values;
}

std::optional<xcb_window_t> WindowArgument(const char* text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0' || value == 0 || value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<xcb_window_t>(value);
}

int Usage() {
    std::fprintf(stderr, "usage: zolt_x_probe name WINDOW | stacking | wm\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    Connection conn(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(conn.get()) != 0) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 2;
    }
    xcb_connection_t* c = conn.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");

    if (command == "stacking" && argc == 2) {
        const auto list = Property(c, root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
        if (!list) {
            return 1;
        }
        for (const uint32_t window : Cardinals(*list)) {
            std::printf("%u\n", window);
        }
        return 0;
    }
    if (command == "wm" && argc == 2) {
        const auto check = Property(c, root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
        if (!check || check->size() < sizeof(uint32_t)) {
            return 1;
        }
        const auto name = Property(c, Cardinals(*check).front(), "_NET_WM_NAME", utf8);
        if (!name) {
            return 1;
        }
        std::fwrite(name->data(), 1, name->size(), stdout);
        std::printf("\n");
        return 0;
    }
    if (argc != 3) {
        return Usage();
    }
    const std::optional<xcb_window_t> window = WindowArgument(argv[2]);
    if (!window) {
        return Usage();
    }
    if (command == "name") {
        const auto name = Property(c, *window, "_NET_WM_NAME", utf8);
        if (!name) {
            return 1;
        }
        // No newline: the caller compares every byte.
        std::fwrite(name->data(), 1, name->size(), stdout);
        return 0;
    }
    return Usage();
}
