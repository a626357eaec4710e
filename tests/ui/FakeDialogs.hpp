#pragma once

#include "ui/framework/StandardDialogs.hpp"

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace zolt::test {

// Answers the standard dialogs as a user would: each open dialog takes the
// next queued answer (a path, or nullopt for Cancel; Cancel when none is
// left). Records what each dialog was asked to show.
class FakeDialogs : public StandardDialogs {
public:
    struct OpenRequest {
        QWidget* parent;
        QString title;
        QString filterName;
        QString startFile;
    };
    struct Message {
        QWidget* owner;
        QString caption;
        QString text;
    };

    std::optional<QString> OpenExecutable(QWidget* parent, const QString& title,
                                          const QString& filterName,
                                          const QString& startFile) override {
        opened.push_back({parent, title, filterName, startFile});
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void Information(QWidget* owner, const QString& caption, const QString& text) override {
        messages.push_back({owner, caption, text});
        if (whileInformationShown) {
            whileInformationShown();
        }
    }

    std::deque<std::optional<QString>> answers;
    std::function<void()> whileInformationShown;
    std::vector<OpenRequest> opened;
    std::vector<Message> messages;
};

} // namespace zolt::test
