#pragma once

#include "ui/framework/Application.hpp"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace zolt::test {

// Stands in for the error box while it lives: records what it would show and
// runs `whileShown` as if the user took that long to press OK.
class ErrorPresenterSpy {
public:
    struct Shown {
        QString caption;
        QString text;
    };

    explicit ErrorPresenterSpy(std::function<void()> whileShown = {})
        : whileShown_(std::move(whileShown)) {
        Application::Instance()->SetErrorPresenter(
            [this](const QString& caption, const QString& text) {
                shown.push_back({caption, text});
                if (whileShown_) {
                    whileShown_();
                }
            });
    }
    ~ErrorPresenterSpy() { Application::Instance()->SetErrorPresenter({}); }
    ErrorPresenterSpy(const ErrorPresenterSpy&) = delete;
    ErrorPresenterSpy& operator=(const ErrorPresenterSpy&) = delete;

    std::vector<Shown> shown;

private:
    std::function<void()> whileShown_;
};

} // namespace zolt::test
