/*
 * Walks the chosen folder on a worker thread until one picture has been drawn as a grid, then
 * hands the drawn file to the page. Problems reach the page by signal, the finished file by a
 * queued call, and progress goes to the log. run() guards preview(), which sets log_name before
 * the first entry(), as entry() appends to whatever file that field names.
 */
#include "PicThread.h"

#include "NowThread.h"
#include "OcrParameter.h"
#include "failure.h"
#include "fswalk.h"
#include "pathjoin.h"
#include "textfile.h"
#include "tilecrop.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

namespace TextHarvest {

PicThread::PicThread(OcrParameter* communication) : communication(communication) {}

// Blocks until run() has returned: the thread uses these members, and Qt aborts when a running
// QThread is destroyed.
PicThread::~PicThread() { wait(); }

void PicThread::entry(const QString& text) { common::appendText(log_name, text + QStringLiteral("\n")); }

void PicThread::run() {
    try {
        preview();
    } catch (const std::exception& e) {
        common::printTrace(e);
    } catch (...) {
    }
}

void PicThread::preview() {
    Nowtime = get_now();
    ensureLogFolder();
    log_name = common::joinPath(QStringLiteral("."), QStringLiteral("log"),
                                QStringLiteral("底稿创建OCR模板图片") + Nowtime + QStringLiteral(".txt"));
    bool success = false;
    if (FilePath.isEmpty() || !QFileInfo(FilePath).isDir()) {
        emit communication->warning_signal(FilePath.isEmpty() ? QStringLiteral("保存隔页位置为空!")
                                                              : QStringLiteral("保存隔页位置不存在!"));
        return;
    }
    entry(QStringLiteral("[要处理的文件路径为]") + FilePath);
    bool listed = false, anyPicture = false;
    common::walkTree(FilePath, [&](const common::FolderListing& listing) {
        if (success)
            return false;
        listed = true;
        // Folders without files (the separator finder's picture folder holds
        // only one sub-folder per PDF) are passed over.
        for (const QString& name : listing.files) {
            const QString path = common::joinPath(listing.folder, name);
            entry(QStringLiteral("[正在处理的文件为]") + path);
            if (!name.endsWith(QStringLiteral(".jpg")))
                continue;
            anyPicture = true;
            // A picture that fails is logged and the next name is tried: if a.jpg fails and b.jpg
            // is drawn, the preview shows b.jpg.
            try {
                entry(QStringLiteral("[正在处理的jpg文件为]") + path);
                common::printLine(path);
                const QString savePath = QDir::currentPath() + QStringLiteral("/runtime/") + name;
                tilecrop::ImageGrid(path, savePath);
                // Queued, so openPreview runs in the page's own thread once its event loop gets
                // there; it must be a slot or an invokable method.
                QMetaObject::invokeMethod(communication, "openPreview", Qt::QueuedConnection,
                                          Q_ARG(QString, savePath));
                entry(QStringLiteral("[打开文件成功]") + savePath);
                success = true;
                break;
            } catch (const std::exception& e) {
                entry(QStringLiteral("文件") + name + QStringLiteral("：报错，错误内容为") + common::errorText(e));
            }
        }
        return true;
    });
    // anyPicture is set before the drawing, so a folder whose pictures all fail gets log entries
    // but not this warning.
    if (listed && !anyPicture)
        emit communication->warning_signal(QStringLiteral("保存隔页位置中没有隔页!"));
    entry(success ? QStringLiteral("[处理成功]") : QStringLiteral("[处理失败]"));
}

}  // namespace TextHarvest
