#include "ui/framework/ToolkitStart.hpp"

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace zolt {

namespace {

// The handler in place before ours; one guard at a time.
QtMessageHandler toolkitHandler = nullptr;

void ExitOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (toolkitHandler != nullptr) {
            toolkitHandler(type, context, message);
        }
        return;
    }
    const QString firstLine = message.left(message.indexOf(QLatin1Char('\n')));
    // Standard error is the only place to tell; the program ends either way.
    (void)std::fprintf(stderr, "zolt: %s\n", firstLine.toLocal8Bit().constData());
    (void)std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

PlatformChoice::PlatformChoice(const char* platform) {
    if (platform == nullptr) {
        return;
    }
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        saved_ = qgetenv("QT_QPA_PLATFORM");
    }
    qputenv("QT_QPA_PLATFORM", platform);
    set_ = true;
}

PlatformChoice::~PlatformChoice() {
    if (!set_) {
        return;
    }
    if (saved_) {
        qputenv("QT_QPA_PLATFORM", *saved_);
    } else {
        qunsetenv("QT_QPA_PLATFORM");
    }
}

FatalToolkitMessagesExit::FatalToolkitMessagesExit() {
    toolkitHandler = qInstallMessageHandler(ExitOnFatal);
}

FatalToolkitMessagesExit::~FatalToolkitMessagesExit() {
    qInstallMessageHandler(toolkitHandler);
    toolkitHandler = nullptr;
}

} // namespace zolt
