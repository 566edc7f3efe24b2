#pragma once
// The main window as the pages see it: the seven signals a page emits to
// have a field copied between pages, and the entry it was created with.
// MainWin derives from it; a page holds it as `communication` and reaches
// the host through the entry. Every relay runs inside the emit, on the GUI
// thread, so a page reads the copied field right after emitting.
#include "functionobject.h"

#include <QString>
#include <QWidget>

namespace pagekit {

class MainWinSignals : public QWidget {
    Q_OBJECT
public:
    explicit MainWinSignals(QWidget* communication = nullptr);
    ~MainWinSignals() override;

    // The entry; stays set when the entry's scroll area re-parents us.
    QWidget* communication = nullptr;

signals:
    void DividerHuntSignal();
    void OcrParamSignal();
    void ResultStashSignal();
    void OcrTablePathSignal(const QString& tablePath);
    void Auto_token_signal();
    void all_token_signal(const QString& a, const QString& b);
    void OCRSignal(const QString& word);
};

// The main window behind a page's `communication`, or null when the page
// stands alone.
MainWinSignals* mainWinOf(QWidget* communication);

// The host side of the entry a page reaches through its main window (the
// `communication` of its `communication`), or null without one.
plinth::FunctionObject* entryOf(QWidget* communication);

}  // namespace pagekit
