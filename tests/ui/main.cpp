#include "ui/framework/Application.hpp"

#include <gtest/gtest.h>

// The windows live in one Application for the whole run, drawn off screen.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    zolt::Application app(argv[0], zolt::TextRules::Posix());
    app.SetTitle(QStringLiteral(ZOLT_TITLE));
    return RUN_ALL_TESTS();
}
