#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace zolt {

// The platform the program chose, for the toolkit's start only: the user's
// environment is given back afterwards, as it was.
class PlatformChoice {
public:
    // platform: QT_QPA_PLATFORM for the start; nullptr leaves the user's.
    explicit PlatformChoice(const char* platform);
    ~PlatformChoice();
    PlatformChoice(const PlatformChoice&) = delete;
    PlatformChoice& operator=(const PlatformChoice&) = delete;

private:
    bool set_ = false;
    std::optional<QByteArray> saved_;
};

// The toolkit ends the process with abort() (and a core file) when its
// platform cannot start, for instance on a display that refuses this user.
// While this lives (around making the application object), its fatal
// message ends the program with that message as one line on standard error
// and status 1 instead. Other messages go where they went before.
class FatalToolkitMessagesExit {
public:
    FatalToolkitMessagesExit();
    ~FatalToolkitMessagesExit();
    FatalToolkitMessagesExit(const FatalToolkitMessagesExit&) = delete;
    FatalToolkitMessagesExit& operator=(const FatalToolkitMessagesExit&) = delete;
};

} // namespace zolt
