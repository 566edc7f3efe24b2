#pragma once
// The main window: the five pages stacked in one tall column with an arrow
// between neighbours, the red status line of the catalogue, the style
// sheet of every page's buttons, and the relays that copy a field of one
// page into another when a page emits one of the main window's signals.
// It hands the sign-in token to all pages. Every relay runs inside the
// emit, on the GUI thread; the lines it prints never carry a token.
#include "MainWinSignals.h"
#include "functionobject.h"
#include "hostvalue.h"

#include <QLabel>
#include <QString>

namespace DividerHunt {
class DividerHuntPic;
}
namespace TextHarvest {
class OcrParameter;
}
namespace ResultStash {
class ResultStash;
}
namespace IndexSheet {
class OcrTable;
}
namespace BinderCarve {
class SplitPdf;
}

namespace helmstead {

// The style sheet the main window gives every page: the buttons named
// "btn1" (small browse buttons) and "btn2" (large action buttons).
extern const char style[];

class MainWin : public pagekit::MainWinSignals {
    Q_OBJECT
public:
    explicit MainWin(QWidget* communication = nullptr, const plinth::Token& token = QString());
    ~MainWin() override;

    int offsetY = 0;      // added to every page's y position
    plinth::Token token;  // the construction token; the pages' own tokens change, this one does not
    QLabel* uploadLabel = nullptr;
    DividerHunt::DividerHuntPic* DividerHuntPicWidget = nullptr;
    TextHarvest::OcrParameter* OcrPWidget = nullptr;
    ResultStash::ResultStash* ResultStashWidget = nullptr;
    IndexSheet::OcrTable* OcrTableWidget = nullptr;
    BinderCarve::SplitPdf* SplitPdfWidget = nullptr;
    QLabel* imageQLabel = nullptr;  // the arrow placed last
    QString TablePath;              // the last workbook the index table page wrote

    // Every page takes the token.
    void set_all_token(const plinth::Token& token);
    // The index table page takes the catalogue; the status line says so.
    void draftTableFun(const plinth::Catalogue& draftTable);
    // Places one arrow picture ("./Resource/downImage.png") at (x, y).
    void downImage(int x, int y);

public slots:
    void DividerHuntParams();
    void GetOcrParams();
    void GetResultStash();
    void SetTablePath(const QString& tablePath);
    void OCRingFunction(const QString& word);
    void AutoTokenFun();
    void delete_all_token();
};

}  // namespace helmstead
