#pragma once
// Layout of the volume splitting page, in the form Qt's uic gives: one public
// pointer per widget, setupUi() builds them on the form and retranslateUi()
// sets the texts.
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace BinderCarveForm {

class Ui_SplitPdf {
 public:
  QPushButton* startBtn = nullptr;
  QWidget* widget_5 = nullptr;
  QLabel* OcrPageTitle_2 = nullptr;
  QLineEdit* pdfPathEdit = nullptr;
  QLabel* savePdfPath = nullptr;
  QLabel* movePdfPath = nullptr;
  QPushButton* movePathBtn = nullptr;
  QLineEdit* movePathEdit = nullptr;
  QCheckBox* checkBox = nullptr;
  QProgressBar* getOneProBar_4 = nullptr;
  QPushButton* btn1 = nullptr;
  QLabel* PdfPathtip = nullptr;
  QLabel* MovePathTip = nullptr;
  QPlainTextEdit* plainTextEdit = nullptr;

  void setupUi(QWidget* BinderCarveForm);
  void retranslateUi(QWidget* BinderCarveForm);
};

}  // namespace BinderCarveForm
