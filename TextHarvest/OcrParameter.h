#pragma once
// The picture recognition page: recognises the separator pictures of the
// picture folder the separator cutting page holds, which it takes through
// the main window when a preview or a run starts.
#include "HarvestSetupForm.h"
#include "PageToken.h"
#include "hostvalue.h"

#include <QMutex>
#include <QString>
#include <QWidget>

namespace TextHarvest {

class OcrParameter : public QWidget, public HarvestSetupForm::Ui_OcrParameter {
    Q_OBJECT
public:
    explicit OcrParameter(QWidget* communication = nullptr, const plinth::Token& token = QString(),
                          QWidget* grandParent = nullptr);
    ~OcrParameter() override;

    // The root folder of the separator pictures (the main window sets it).
    void setFilePath(const QString& path);
    QString filePath() const;

    QWidget* communication = nullptr;  // the main window
    QWidget* grandParent = nullptr;    // the entry
    helmstead::PageToken token;        // checked at a start, handed to the run
    QString OCRtoken;                  // the recognition service token

signals:
    void OCRSignal(const QString& word);

public slots:
    // Relays the run-state word to the main window.
    void OCRingFunction(const QString& word);

private:
    mutable QMutex lock_;
    QString FilePath;
};

}  // namespace TextHarvest
