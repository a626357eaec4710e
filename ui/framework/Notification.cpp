#include "ui/framework/Notification.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cstddef>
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

// The atoms this file uses, asked for all at once: one round trip to the
// server, not one each.
enum Name : std::size_t {
    kProtocols,
    kTakeFocus,
    kType,
    kNotification,
    kState,
    kSkipTaskbar,
    kSkipPager,
    kNames
};
constexpr std::array<std::string_view, kNames> kAtomNames{"WM_PROTOCOLS",
                                                          "WM_TAKE_FOCUS",
                                                          "_NET_WM_WINDOW_TYPE",
                                                          "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                                                          "_NET_WM_STATE",
                                                          "_NET_WM_STATE_SKIP_TASKBAR",
                                                          "_NET_WM_STATE_SKIP_PAGER"};

// The atoms asked for as soon as there is a connection, so the answer has
// arrived by the time the window maps; not taken, the answers are dropped.
class AtomsAsked {
public:
    explicit AtomsAsked(xcb_connection_t* c) : c_(c) {
        for (std::size_t i = 0; i < kNames; ++i) {
            cookies_[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(kAtomNames[i].size()),
                                          kAtomNames[i].data());
        }
        xcb_flush(c);
    }
    ~AtomsAsked() {
        if (!taken_) {
            for (const xcb_intern_atom_cookie_t cookie : cookies_) {
                xcb_discard_reply(c_, cookie.sequence);
            }
        }
    }
    AtomsAsked(const AtomsAsked&) = delete;
    AtomsAsked& operator=(const AtomsAsked&) = delete;
    AtomsAsked(AtomsAsked&&) = delete;
    AtomsAsked& operator=(AtomsAsked&&) = delete;

    [[nodiscard]] xcb_connection_t* connection() const { return c_; }

    // The answers, waited for the first time.
    const std::array<xcb_atom_t, kNames>& Atoms() {
        if (!taken_) {
            taken_ = true;
            for (std::size_t i = 0; i < kNames; ++i) {
                const Reply<xcb_intern_atom_reply_t> reply(
                    xcb_intern_atom_reply(c_, cookies_[i], nullptr));
                atoms_[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
            }
        }
        return atoms_;
    }

private:
    xcb_connection_t* c_;
    std::array<xcb_intern_atom_cookie_t, kNames> cookies_{};
    std::array<xcb_atom_t, kNames> atoms_{};
    bool taken_ = false;
};

xcb_get_property_cookie_t AskAtoms(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    return xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 64);
}

std::vector<xcb_atom_t> Atoms(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) {
        return {};
    }
    const auto* first = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    return {first, first + reply->value_len};
}

void SetAtoms(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
              const std::vector<xcb_atom_t>& atoms) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
}

// What an X window manager reads when the window maps.
void DescribeToWindowManager(QWindow& native, AtomsAsked& asked) {
    xcb_connection_t* c = asked.connection();
    const auto window = static_cast<xcb_window_t>(native.winId());
    const std::array<xcb_atom_t, kNames>& atom = asked.Atoms();
    const xcb_get_property_cookie_t protocolsAsked = AskAtoms(c, window, atom[kProtocols]);
    const xcb_get_property_cookie_t typesAsked = AskAtoms(c, window, atom[kType]);
    const xcb_get_property_cookie_t statesAsked = AskAtoms(c, window, atom[kState]);

    // Qt lists WM_TAKE_FOCUS for every X window. With the input hint off that
    // still makes a "globally active" window, one a window manager offers the
    // focus to; without both it is a window that takes no input.
    std::vector<xcb_atom_t> protocols = Atoms(c, protocolsAsked);
    std::erase(protocols, atom[kTakeFocus]);
    SetAtoms(c, window, atom[kProtocols], protocols);

    // A notification ahead of the types Qt gave: window managers take the
    // first they know. Mutter, kwin and xfwm4 neither focus one nor flag it
    // as demanding attention, mutter and kwin keep it out of task lists, and
    // all of them leave it where it asked to be.
    std::vector<xcb_atom_t> types = Atoms(c, typesAsked);
    types.insert(types.begin(), atom[kNotification]);
    SetAtoms(c, window, atom[kType], types);

    // Qt adds its own states to these when it maps the window.
    std::vector<xcb_atom_t> states = Atoms(c, statesAsked);
    states.push_back(atom[kSkipTaskbar]);
    states.push_back(atom[kSkipPager]);
    SetAtoms(c, window, atom[kState], states);
    xcb_flush(c);

    // A user time of 0 asks not to be focused, which mutter takes for a
    // window denied the focus: it stacks it below the focused window and
    // announces it as ready. A window that takes no input needs no such
    // request, so Qt is told to give none.
    native.setProperty("_q_showWithoutActivating", false);
}

// Acts when the window is shown: its native window exists by then, and it has
// not mapped yet.
class NotificationHints : public QObject {
public:
    explicit NotificationHints(QWidget& window) : QObject(&window) {
        // Qt answers for X even on a platform that has no X server behind it.
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr) {
            asked_ = std::make_unique<AtomsAsked>(c);
            window.installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && asked_) {
            if (QWindow* native = static_cast<QWidget*>(watched)->windowHandle()) {
                DescribeToWindowManager(*native, *asked_);
            }
        }
        return false;
    }

private:
    std::unique_ptr<AtomsAsked> asked_;
};

} // namespace

void ShowAsNotification(QWidget& window) {
    // Under X, Qt makes this the input hint off.
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    new NotificationHints(window); // owned by the window
}

} // namespace zolt
