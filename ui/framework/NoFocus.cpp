#include "ui/framework/NoFocus.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace zolt {
namespace {

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Qt lists WM_TAKE_FOCUS for every X window. With the input hint off that
// still makes a "globally active" window, one a window manager offers the
// focus to; without both it is a window that takes no input.
void DropTakeFocus(const QWindow& native) {
    // Qt answers for X even on a platform that has no X server behind it.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr) {
        return;
    }
    const auto window = static_cast<xcb_window_t>(native.winId());
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, protocols, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) {
        return;
    }
    const auto* first = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    std::vector<xcb_atom_t> kept(first, first + reply->value_len);
    std::erase(kept, Atom(c, "WM_TAKE_FOCUS"));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(kept.size()), kept.data());
    xcb_flush(c);
}

// Acts when the window is shown: its native window exists by then, and it has
// not mapped yet, which is when the window manager reads the protocols.
class TakeFocusDropper : public QObject {
public:
    explicit TakeFocusDropper(QWidget& window) : QObject(&window) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (const QWindow* native = static_cast<QWidget*>(watched)->windowHandle()) {
                DropTakeFocus(*native);
            }
        }
        return false;
    }
};

} // namespace

void NeverTakeFocus(QWidget& window) {
    // Under X, Qt makes these the input hint off and a user time of 0.
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    new TakeFocusDropper(window); // owned by the window
}

} // namespace zolt
