// The program killed in the middle of a split: loads the entry in WORKDIR as
// the desktop program does, hands the splitting page the source folder and
// the workbook the main window would hold, and presses start.
//   e2e_splitchild WORKDIR SRC WORKBOOK OUT MOVED   (settings: FOLVANE_SETTINGS)
#include "chaindrive.h"

#include "DividerHuntPic.h"
#include "MainWin.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 6)
        return 2;
    QApplication app(argc, argv);
    chaindrive::Chain chain(QString::fromLocal8Bit(argv[1]));
    chain.main->DividerHuntPicWidget->OldPdfPathEdit->setText(QString::fromLocal8Bit(argv[2]));
    chain.main->TablePath = QString::fromLocal8Bit(argv[3]);
    return chain.split(QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5])) < 0 ? 1 : 0;
}
