#pragma once
// One QApplication for a test program, made at first use.
#include <QApplication>

inline QApplication& qtApp() {
    static int argc = 1;
    static char arg0[] = "helmstead_test";
    static char* argv[] = {arg0, nullptr};
    static QApplication app(argc, argv);
    return app;
}
