#pragma once
// Layout of the index table page, in the form Qt's uic gives: one public
// pointer per widget, setupUi() builds them on the form and retranslateUi()
// sets the texts.
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace IndexSheetForm {

class Ui_OcrTable {
 public:
  QWidget* widget_4 = nullptr;
  QLabel* ResultStashlabel_2 = nullptr;
  QLabel* TableSavePath = nullptr;
  QLineEdit* tablePathEdit = nullptr;
  QLineEdit* FileDeepEdit = nullptr;
  QLabel* FileDeeps = nullptr;
  QLabel* TablePathTip = nullptr;
  QLabel* FileDeeps_2 = nullptr;
  QLabel* FileDeeps_3 = nullptr;
  QProgressBar* getOneProBar_2 = nullptr;
  QPushButton* TablePathBtn = nullptr;
  QPlainTextEdit* PtextEdit = nullptr;
  QPushButton* improveBtn = nullptr;
  QPushButton* SaveBtn = nullptr;
  QLabel* similarityLabel = nullptr;
  QLineEdit* similarityEdit = nullptr;

  void setupUi(QWidget* OcrTable);
  void retranslateUi(QWidget* OcrTable);
};

}  // namespace IndexSheetForm
