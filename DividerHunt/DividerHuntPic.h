#pragma once
// The separator cutting page: the first page of the main window. It holds
// the source folder of the scanned PDFs and the picture folder the other
// pages read through the main window.
#include "DividerHuntForm.h"
#include "PageToken.h"
#include "hostvalue.h"

#include <QWidget>

namespace DividerHunt {

class DividerHuntPic : public QWidget, public DividerHuntForm::Ui_DividerHuntPic {
    Q_OBJECT
public:
    explicit DividerHuntPic(QWidget* communication = nullptr, const plinth::Token& token = QString(),
                            QWidget* grandParent = nullptr);
    ~DividerHuntPic() override;

    QWidget* communication = nullptr;  // the main window
    QWidget* grandParent = nullptr;    // the entry
    helmstead::PageToken token;        // checked at a start, handed to the run

signals:
    void child_token_signal();

public slots:
    void closeMain();
};

}  // namespace DividerHunt
