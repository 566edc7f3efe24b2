#pragma once
// One QApplication for a test program, made at first use and kept to the
// end (destroyed among the other statics at exit, Qt's font caches of the
// main thread would be lost).
#include <QApplication>

inline QApplication& qtApp() {
    static int argc = 1;
    static char arg0[] = "helmstead_test";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
