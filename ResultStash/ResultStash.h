#pragma once
// The recognition results page: loads the recognition results of the
// picture folder into the recognition text table. It refuses to start while
// a recognition run is under way (the main window relays the run state).
#include "ResultStashForm.h"
#include "PageToken.h"
#include "hostvalue.h"

#include <QString>
#include <QWidget>

namespace ResultStash {

class ResultStash : public QWidget, public ResultStashForm::Ui_ResultStash {
    Q_OBJECT
public:
    explicit ResultStash(QWidget* communication = nullptr, const plinth::Token& token = QString(),
                         QWidget* grandParent = nullptr);
    ~ResultStash() override;

    QWidget* communication = nullptr;  // the main window
    QWidget* grandParent = nullptr;    // the entry
    helmstead::PageToken token;        // checked at a start, handed to the run
    QString OcrPath;                   // the picture folder (the main window sets it)
    int OCRStatus = 0;                 // 1 while a recognition run is under way

signals:
    void OCRSignal(const QString& word);

public slots:
    void OCRingFunction(const QString& word);
};

}  // namespace ResultStash
