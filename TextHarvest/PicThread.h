#pragma once
// The grid preview of the picture recognition page: finds the first
// separator picture (a name ending in ".jpg") in the picture folder's tree,
// has tilecrop draw it as a 10 x 10 grid into "runtime/<its name>" under
// the working folder and asks the page to open that file in the desktop's
// viewer. It keeps a preview log "./log/底稿创建OCR模板图片<stamp>.txt" and
// reports problems with the folder by the page's warning_signal.
#include <QString>
#include <QThread>

namespace TextHarvest {

class OcrParameter;

class PicThread : public QThread {
    Q_OBJECT
public:
    explicit PicThread(OcrParameter* communication);
    ~PicThread() override;

    void run() override;

    OcrParameter* communication;
    QString FilePath;  // set by the page before the start
    QString Nowtime;
    QString log_name;

private:
    void preview();
    void entry(const QString& text);
};

}  // namespace TextHarvest
