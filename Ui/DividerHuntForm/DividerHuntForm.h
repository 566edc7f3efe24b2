#pragma once
// Layout of the separator cutting page, in the form Qt's uic gives: one
// public pointer per widget, setupUi() builds them on the form and
// retranslateUi() sets the texts. Loading this library sets the process's
// QT_QPA_PLATFORM_PLUGIN_PATH from the installation settings
// (settings::qtPlatformPluginPath()).
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace DividerHuntForm {

// Processors the operating system reports, at least 1.
int systemProcessorCount();

class Ui_DividerHuntPic {
 public:
  QWidget* widget = nullptr;
  QLabel* label_9 = nullptr;
  QLineEdit* OldPdfPathEdit = nullptr;
  QLabel* OldfilePath = nullptr;
  QLabel* savePathTip = nullptr;
  QLabel* saveFilePath = nullptr;
  QLineEdit* savaOnePdfEdit = nullptr;
  QLabel* oldPathtip = nullptr;
  QLineEdit* processNumberEdit = nullptr;
  QLineEdit* thresholdEdit = nullptr;
  QLabel* processLabel = nullptr;
  QLabel* thresholdValue = nullptr;
  QPushButton* StartDividerHuntBtn = nullptr;
  QPushButton* endBtn = nullptr;
  QProgressBar* getOnePicBar = nullptr;
  QPushButton* OldPDfPath = nullptr;
  QPushButton* PicSavePath = nullptr;
  QPlainTextEdit* plainTextEdit = nullptr;

  // Source of the processor count shown in the process texts; asked anew for
  // each number. Values below 1 count as 1.
  std::function<int()> processorCount = systemProcessorCount;

  void setupUi(QWidget* DividerHuntPic);
  void retranslateUi(QWidget* DividerHuntPic);
};

// The bare layout as a window of its own (the stand-alone viewer).
class OcrParameter : public QWidget, public Ui_DividerHuntPic {
 public:
  explicit OcrParameter(QWidget* communication = nullptr, const QString& token = QString(),
                        QObject* grandParent = nullptr);
};

}  // namespace DividerHuntForm
