#pragma once

#include <QPointer>
#include <utility>

namespace zolt {

// Owns a window that may also dispose of itself when it closes
// (Qt::WA_DeleteOnClose): the window goes when the owner does, unless it is
// gone already.
template <typename Window> class WindowOwner {
public:
    template <typename... Args>
    explicit WindowOwner(Args&&... args) : window_(new Window(std::forward<Args>(args)...)) {}
    ~WindowOwner() { delete window_.data(); }
    WindowOwner(const WindowOwner&) = delete;
    WindowOwner& operator=(const WindowOwner&) = delete;

    // nullptr once the window has disposed of itself.
    [[nodiscard]] Window* get() const { return window_.data(); }
    Window* operator->() const { return window_.data(); }

private:
    QPointer<Window> window_;
};

} // namespace zolt
