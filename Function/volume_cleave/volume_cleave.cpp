#include "volume_cleave.h"

#include "cleave_cut.h"
#include "failure.h"
#include "pathjoin.h"
#include "textfile.h"

namespace volume_cleave {

namespace {

using cleave_walk::freeName;

const QString kSpecialSymbol = QStringLiteral("No such file or directory:");

// The failed-write report: a trace, the run log line, then the text for the user.
void reportFailedWrite(const QString& old, const QString& path, const QString& text, bool specialSymbol,
                       const common::TextSink& signal, const QString& logname)
{
    common::appendText(logname, QStringLiteral("文件===========") + old +
                                    QStringLiteral(" ===========中的，==============[") + path +
                                    QStringLiteral("] 报错======") + text + QStringLiteral("====== \n"));
    if (!signal)
        FOLVANE_FAIL(QStringLiteral("no text sink to report the failed volume on"));
    if (specialSymbol || text.contains(kSpecialSymbol)) {
        cleave_walk::printLine(QStringLiteral("文件名包含特殊符号"));
        signal(path + QStringLiteral(",中包含特别符号无法创建文件， 原pdf文件为") + old + QStringLiteral("\n"));
    } else {
        signal(text);
    }
}

// The empty-volume placeholders beside the volumes: a folder and three
// text files, each name made free in its own folder; gives the path of the
// fourth text file, which the caller fills.
QString emptyPlaceholders(const QString& target)
{
    const auto [root, fileName] = cleave_walk::splitPath(target);
    const QString base = fileName.left(fileName.size() - 4);
    const auto in = [&root = root](const char* folder, const QString& name) {
        return common::joinPath(root, QString::fromUtf8(folder), name);
    };
    QString name = freeName(base, [&](const QString& n) { return cleave_walk::isDir(in("空文件夹", n)); });
    cleave_walk::makeDir(in("空文件夹", name));
    common::writeText(in("空txt样式1", name + QStringLiteral(".txt")), QString());
    name = freeName(name, [&](const QString& n) { return cleave_walk::exists(in("空txt样式2", n + QStringLiteral(".txt"))); });
    common::writeText(in("空txt样式2", name + QStringLiteral(".txt")), base + QStringLiteral("\n"));
    name = freeName(name, [&](const QString& n) { return cleave_walk::exists(in("空txt样式3", n + QStringLiteral(".txt"))); });
    common::writeText(in("空txt样式3", name + QStringLiteral(".txt")), QStringLiteral("参见不适用"));
    return in("空txt样式4", name + QStringLiteral(".txt"));
}

cleave_walk::CutHooks hooksFor(const QString& old, const common::TextSink& signal, const QString& logname)
{
    cleave_walk::CutHooks hooks;
    hooks.writeFailed = [=](const QString& path, const std::exception& e) -> std::optional<QString> {
        common::printTrace(e);
        reportFailedWrite(old, path, common::errorText(e), false, signal, logname);
        return std::nullopt;
    };
    hooks.emptyVolume = emptyPlaceholders;
    return hooks;
}

}  // namespace

std::optional<QString> split_pdf(const QString& old, const QString& new_, int first_A, std::optional<int> first_B,
                                 const std::vector<int>& droplist, const common::TextSink& signal,
                                 const QString& logname)
{
    return cleave_walk::cutVolume(old, new_, first_A, first_B, droplist, hooksFor(old, signal, logname));
}

}  // namespace volume_cleave
