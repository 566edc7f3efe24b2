#pragma once
// Layout of the recognition results page, in the form Qt's uic gives: one
// public pointer per widget, setupUi() builds them on the form and
// retranslateUi() sets the texts.
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace ResultStashForm {

class Ui_ResultStash {
 public:
  QPushButton* btn2 = nullptr;
  QWidget* widget_3 = nullptr;
  QLabel* ResultStashlabel = nullptr;
  QProgressBar* ResultStashPBar = nullptr;
  QPlainTextEdit* QtextEdit = nullptr;
  QLabel* Finishlabel = nullptr;

  void setupUi(QWidget* ResultStesh);
  void retranslateUi(QWidget* ResultStesh);
};

}  // namespace ResultStashForm
