#pragma once
// The volume splitting page: splits the scanned PDFs by the control
// workbook and moves the processed sources away. It takes the source folder
// and the workbook path from the main window when a run starts.
#include "BinderCarveForm.h"
#include "PageToken.h"
#include "hostvalue.h"

#include <QString>
#include <QWidget>

namespace BinderCarve {

class SplitPdf : public QWidget, public BinderCarveForm::Ui_SplitPdf {
    Q_OBJECT
public:
    explicit SplitPdf(QWidget* communication = nullptr, const plinth::Token& token = QString());
    ~SplitPdf() override;

    QWidget* communication = nullptr;  // the main window
    helmstead::PageToken token;        // checked at a start, handed to the run
    // Set by the main window when a run starts.
    QString DividerHuntOldPath;
    QString DividerHuntSavaPath;
    QString TablePath;
};

}  // namespace BinderCarve
