// Reads what the window manager and the program published on the X server,
// byte for byte, for the end-to-end scripts (xprop escapes and reformats).
//
//   zolt_x_probe name WINDOW     _NET_WM_NAME as raw bytes; exit 1 if unset
//   zolt_x_probe stacking        _NET_CLIENT_LIST_STACKING, bottom first
//   zolt_x_probe wm              the running window manager's _NET_WM_NAME
//                                (exit 1 if none has announced itself)
//   zolt_x_probe describe WINDOW in one round of requests, while the window
//                                exists: "geometry X Y W H" (on the root),
//                                "root W H", "motif F0 F1 F2 ...",
//                                "state ATOM ...", "type ATOM ...",
//                                "actions ATOM ..." (what the window
//                                manager allows), "icons WxH ..."
//   zolt_x_probe focus-watch     prints "focus WINDOW" (the window holding the
//                                input focus now) and "ready", then one line
//                                per change until killed: "out MODE DETAIL"
//                                when that window loses the focus, "in MODE
//                                DETAIL" when it gets it back, "active WINDOW"
//                                when _NET_ACTIVE_WINDOW changes; each line
//                                starts with the milliseconds since "ready"
//   zolt_x_probe hints WINDOW    "input 0|1|unset", "protocols ATOM ...",
//                                "user-time N|unset" (read where
//                                _NET_WM_USER_TIME_WINDOW points, if set)
//   zolt_x_probe late FIFO       creates a 500x300 window named "zolt-marker"
//                                at 390,362, maps it when a line arrives on
//                                FIFO, prints "mapped" once it is, and stays
//                                until killed: a window that surely maps
//                                after whatever the caller waited for
//   zolt_x_probe ready           maps a small window, asks the window
//                                manager to activate it as a pager would,
//                                and exits 0 once it is the active window
//                                (1 after 10 s): the manager's event loop
//                                runs, so a window mapped from now on is
//                                managed as a new one, not adopted as one
//                                that was there before it took over
//
// WINDOW is a number in any base strtoul accepts (xdotool prints decimal).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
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
    std::fprintf(stderr,
                 "usage: zolt_x_probe name|describe|hints WINDOW | stacking | wm | focus-watch | "
                 "late FIFO | ready\n");
    return 2;
}

std::string AtomName(xcb_connection_t* c, xcb_atom_t atom) {
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply) {
        return "?";
    }
    return {xcb_get_atom_name_name(reply.get()),
            static_cast<size_t>(xcb_get_atom_name_name_length(reply.get()))};
}

int Describe(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    Reply<xcb_get_geometry_reply_t> screen(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
    if (!geometry || !origin || !screen) {
        std::fprintf(stderr, "no such window\n");
        return 1;
    }
    std::printf("geometry %d %d %u %u\n", origin->dst_x, origin->dst_y, geometry->width,
                geometry->height);
    std::printf("root %u %u\n", screen->width, screen->height);
    std::printf("motif");
    if (const auto motif = Property(c, window, "_MOTIF_WM_HINTS", XCB_ATOM_ANY)) {
        for (const uint32_t value : Cardinals(*motif)) {
            std::printf(" %u", value);
        }
    }
    std::printf("\nstate");
    if (const auto state = Property(c, window, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
        for (const uint32_t atom : Cardinals(*state)) {
            std::printf(" %s", AtomName(c, atom).c_str());
        }
    }
    for (const auto& [label, property] : {std::pair{"type", "_NET_WM_WINDOW_TYPE"},
                                          std::pair{"actions", "_NET_WM_ALLOWED_ACTIONS"}}) {
        std::printf("\n%s", label);
        if (const auto atoms = Property(c, window, property, XCB_ATOM_ATOM)) {
            for (const uint32_t atom : Cardinals(*atoms)) {
                std::printf(" %s", AtomName(c, atom).c_str());
            }
        }
    }
    std::printf("\nicons");
    if (const auto icon = Property(c, window, "_NET_WM_ICON", XCB_ATOM_CARDINAL)) {
        // Width, height, then that many pixels, image after image.
        const std::vector<uint32_t> data = Cardinals(*icon);
        for (size_t i = 0; i + 2 <= data.size();) {
            const uint64_t pixels = uint64_t{data[i]} * data[i + 1];
            std::printf(" %ux%u", data[i], data[i + 1]);
            if (pixels == 0 || pixels > data.size() - i - 2) {
                break;
            }
            i += 2 + pixels;
        }
    }
    std::printf("\n");
    return 0;
}

xcb_window_t ActiveWindow(xcb_connection_t* c, xcb_window_t root) {
    const auto active = Property(c, root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return active && active->size() >= sizeof(uint32_t) ? Cardinals(*active).front() : 0;
}

// Focus events are the server's own account: a change that lasts a moment is
// reported as surely as one that lasts seconds, which polling could miss.
int FocusWatch(xcb_connection_t* c, xcb_window_t root) {
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == root ||
        focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) {
        std::fprintf(stderr, "no window holds the input focus\n");
        return 1;
    }
    const uint32_t focusMask = XCB_EVENT_MASK_FOCUS_CHANGE;
    const uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, focus->focus, XCB_CW_EVENT_MASK, &focusMask);
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    const xcb_atom_t activeAtom = Atom(c, "_NET_ACTIVE_WINDOW");
    xcb_window_t active = ActiveWindow(c, root);
    std::printf("focus %u\n", focus->focus);
    std::printf("0 active %u\n", active);
    std::printf("ready\n");
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&start] {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
    };
    while (Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
        const int type = event->response_type & 0x7f;
        if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
            const auto* change = reinterpret_cast<const xcb_focus_in_event_t*>(event.get());
            std::printf("%lld %s %u %u\n", since(), type == XCB_FOCUS_IN ? "in" : "out",
                        change->mode, change->detail);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (change->atom != activeAtom) {
                continue;
            }
            const xcb_window_t now = ActiveWindow(c, root);
            if (now != active) {
                active = now;
                std::printf("%lld active %u\n", since(), active);
            }
        } else {
            continue;
        }
        std::fflush(stdout);
    }
    return 0;
}

int Hints(xcb_connection_t* c, xcb_window_t window) {
    const auto hints = Property(c, window, "WM_HINTS", XCB_ATOM_WM_HINTS);
    if (!hints) {
        std::fprintf(stderr, "no such window, or no WM_HINTS\n");
        return 1;
    }
    // flags, then input: the input field counts only with flag 1.
    const std::vector<uint32_t> fields = Cardinals(*hints);
    if (fields.size() >= 2 && (fields[0] & 1U) != 0) {
        std::printf("input %u\n", fields[1]);
    } else {
        std::printf("input unset\n");
    }
    std::printf("protocols");
    if (const auto protocols = Property(c, window, "WM_PROTOCOLS", XCB_ATOM_ATOM)) {
        for (const uint32_t atom : Cardinals(*protocols)) {
            std::printf(" %s", AtomName(c, atom).c_str());
        }
    }
    xcb_window_t timeWindow = window;
    if (const auto other = Property(c, window, "_NET_WM_USER_TIME_WINDOW", XCB_ATOM_WINDOW)) {
        if (other->size() >= sizeof(uint32_t)) {
            timeWindow = Cardinals(*other).front();
        }
    }
    const auto time = Property(c, timeWindow, "_NET_WM_USER_TIME", XCB_ATOM_CARDINAL);
    if (time && time->size() >= sizeof(uint32_t)) {
        std::printf("\nuser-time %u\n", Cardinals(*time).front());
    } else {
        std::printf("\nuser-time unset\n");
    }
    return 0;
}

int Late(xcb_connection_t* c, xcb_window_t root, const char* fifo) {
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {0xffffffU, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 390, 362, 500, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::string_view name = "zolt-marker";
    for (const xcb_atom_t property :
         {static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME), Atom(c, "_NET_WM_NAME")}) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property,
                            property == XCB_ATOM_WM_NAME ? static_cast<xcb_atom_t>(XCB_ATOM_STRING)
                                                         : Atom(c, "UTF8_STRING"),
                            8, static_cast<uint32_t>(name.size()), name.data());
    }
    // Asked for where it is, so the window manager puts it over the centre.
    const uint32_t hints[18] = {1U | 4U, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_flush(c);
    std::string line;
    std::ifstream go(fifo);
    if (!std::getline(go, line)) {
        return 1;
    }
    xcb_map_window(c, window);
    xcb_flush(c);
    while (Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            std::printf("mapped\n");
            std::fflush(stdout);
        }
    }
    return 0;
}

int Ready(xcb_connection_t* c, xcb_window_t root) {
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 16, 16, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, window);
    const xcb_atom_t active = Atom(c, "_NET_ACTIVE_WINDOW");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 1;
    while (std::chrono::steady_clock::now() < deadline) {
        // Source 2, a pager: obeyed whatever the manager's focus rules say.
        // Asked again each round, as one sent before the loop ran is lost.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = active;
        message.data.data32[0] = 2;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c);
        const auto now = Property(c, root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        if (now && now->size() >= sizeof(uint32_t) && Cardinals(*now).front() == window) {
            status = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return status;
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
    if (command == "focus-watch" && argc == 2) {
        return FocusWatch(c, root);
    }
    if (command == "ready" && argc == 2) {
        return Ready(c, root);
    }
    if (command == "late" && argc == 3) {
        return Late(c, root, argv[2]);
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
    if (command == "describe") {
        return Describe(c, root, *window);
    }
    if (command == "hints") {
        return Hints(c, *window);
    }
    return Usage();
}
