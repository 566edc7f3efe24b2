/*
 * Puts the client's folders in place and then proves them by loading a probe library.
 * ensureCloudClient decides which folders are missing and hands each to copyFolder, which rebuilds
 * the tree one folder at a time. Every failure leaves through FOLVANE_FAIL, so the probe is loaded
 * only after the copy loop has ended without one.
 */
#include "cloudcopy.h"

#include "failure.h"
#include "fswalk.h"
#include "pathjoin.h"
#include "settings.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace helmstead {

void copyFolder(const QString& from, const QString& to) {
    if (!QFileInfo(from).isDir())
        FOLVANE_FAIL(QStringLiteral("没有要复制的文件夹：") + common::shownPath(from));
    if (QFileInfo::exists(to))
        FOLVANE_FAIL(QStringLiteral("目标已存在：") + common::shownPath(to));
    const QString root = QDir(from).absolutePath();
    const QDir target(to);
    if (!QDir().mkpath(to))
        FOLVANE_FAIL(QStringLiteral("无法创建文件夹：") + common::shownPath(to));
    common::walkTree(root, [&](const common::FolderListing& listing) {
        // The relative path is "." for the top folder itself, which maps to the target; a
        // subfolder "a/b" maps to "a/b" under the target.
        const QString rel = QDir(root).relativeFilePath(listing.folder);
        const QString here = rel == QLatin1String(".") ? target.absolutePath() : target.absoluteFilePath(rel);
        if (!QDir().mkpath(here))
            FOLVANE_FAIL(QStringLiteral("无法创建文件夹：") + common::shownPath(here));
        for (const QString& name : listing.files) {
            const QString dst = common::joinPath(here, name);
            if (!QFile::copy(common::joinPath(listing.folder, name), dst))
                FOLVANE_FAIL(QStringLiteral("无法复制文件：") + common::shownPath(dst));
        }
        return true;
    });
}

void ensureCloudClient(const QString& sourceFolder, const QString& libraryFolder) {
    const QString mainName = settings::cloudClientFolder();
    const QString mainTarget = common::joinPath(libraryFolder, mainName);
    if (QFileInfo(mainTarget).isDir())
        return;
    for (const QString& name : {mainName, settings::cloudClientOldFolder()}) {
        const QString target = common::joinPath(libraryFolder, name);
        // exists() also accepts a plain file, unlike the isDir() test above: one under the main
        // name is left here and makes the load below fail.
        if (QFileInfo::exists(target)) {
            common::printErrorLine(QStringLiteral("云识别客户端已在：") + common::shownPath(target));
            continue;
        }
        common::printErrorLine(QStringLiteral("复制云识别客户端到：") + common::shownPath(target));
        copyFolder(common::joinPath(sourceFolder, name), target);
    }
    // The QLibrary destructor does not unload, so the client stays in the process after probe goes
    // out of scope.
    QLibrary probe(common::joinPath(mainTarget, QString::fromLatin1(kCloudProbeName)));
    if (!probe.load())
        FOLVANE_FAIL(QStringLiteral("云识别客户端无法加载：") + probe.errorString());
    using Parts = int (*)();
    const auto parts = reinterpret_cast<Parts>(probe.resolve("folvane_cloud_client_parts"));
    // A missing symbol and a count of zero both mean incomplete; one answering part is enough to
    // pass.
    if (!parts || parts() <= 0)
        FOLVANE_FAIL(QStringLiteral("云识别客户端不完整：") + common::shownPath(mainTarget));
}

}  // namespace helmstead
