// Prints the wall-clock time (seconds since the epoch) at which the X server
// maps a 354x93 window, then exits. Prints "ready" once it is listening, so the
// caller starts the program only after that.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <xcb/xcb.h>

namespace {

// Replies, errors and events from xcb are malloc'd blocks owned by the caller, so they need free,
// not delete.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace

int main() {
    // Even a failed xcb_connect returns a non-null object, so failure shows only in the error
    // check below.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> conn(xcb_connect(nullptr, nullptr),
                                                                      &xcb_disconnect);
    if (xcb_connection_has_error(conn.get()) != 0) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn.get())).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The checked request waits for the server's answer, so the root's map events are already
    // selected when "ready" goes out.
    Reply<xcb_generic_error_t> error(xcb_request_check(
        conn.get(),
        xcb_change_window_attributes_checked(conn.get(), root, XCB_CW_EVENT_MASK, &mask)));
    if (error) {
        std::fprintf(stderr, "cannot watch the root window\n");
        return 1;
    }
    std::printf("ready\n");
    // Into a pipe stdout is block-buffered; unflushed, the line would leave the caller waiting.
    std::fflush(stdout);
    while (Reply<xcb_generic_event_t> event{xcb_wait_for_event(conn.get())}) {
        // The top bit marks events sent by a client: 0x93 masks to 0x13, a map notify.
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) {
            continue;
        }
        // Taken before the geometry round trip, which would otherwise inflate the time.
        const double mapped = Now();
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(conn.get(), xcb_get_geometry(conn.get(), map->window), nullptr));
        // A window already destroyed gives a null reply and is passed over.
        if (geometry && geometry->width == 354 && geometry->height == 93) {
            std::printf("%.6f\n", mapped);
            return 0;
        }
    }
    // Reached when the connection breaks and the wait returns null.
    return 1;
}
