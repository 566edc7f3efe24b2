/*
 * Finds a page's main window by a checked cast of its `communication`, then the host's function
 * object through that window's own `communication`; a failed cast gives null in both.
 */
#include "MainWinSignals.h"

#include "entryplugin.h"

namespace pagekit {

MainWinSignals::MainWinSignals(QWidget* communication) : QWidget(communication), communication(communication) {}

MainWinSignals::~MainWinSignals() = default;

MainWinSignals* mainWinOf(QWidget* communication) { return qobject_cast<MainWinSignals*>(communication); }

plinth::FunctionObject* entryOf(QWidget* communication) {
    MainWinSignals* main = mainWinOf(communication);
    return main ? plinth::functionObjectOf(main->communication) : nullptr;
}

}  // namespace pagekit
