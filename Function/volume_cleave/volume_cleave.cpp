#include "volume_cleave.h"

#include "cleave_cut.h"
#include "cleave_walk.h"
#include "failure.h"
#include "pathjoin.h"
#include "pytext.h"
#include "textfile.h"
#include "workbook.h"

namespace volume_cleave {

namespace {

using cleave_walk::freeName;

const QString kSpecialSymbol = QStringLiteral("No such file or directory:");

// The failed-write report: the run log line, then the text for the user.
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

std::optional<QString> nameOf(const workbook::Cell& cell)
{
    if (cleave_walk::isBlank(cell))
        return std::nullopt;
    return cell.toText();
}

}  // namespace

std::optional<QString> split_pdf(const QString& old, const QString& new_, int first_A, std::optional<int> first_B,
                                 const std::vector<int>& droplist, const common::TextSink& signal,
                                 const QString& logname)
{
    return cleave_walk::cutVolume(old, new_, first_A, first_B, droplist, hooksFor(old, signal, logname));
}

SourceNames split_pdfs_in_tb(const QString& tb_path, const QString& scr_pdfs, const QString& dst_pdfs,
                             bool iscontaincover, const common::TextSink& signal, const QString& logname,
                             const std::function<void(const QString& path)>& written)
{
    const workbook::Workbook book = workbook::Workbook::load(tb_path);
    SourceNames used;
    SourceNames failed;
    std::vector<std::pair<QString, QString>> failedVolumes;

    cleave_walk::WalkHooks hooks;
    hooks.nameRead = [&](const workbook::Cell& name) { used.insert(nameOf(name)); };
    hooks.volume = [&](const cleave_walk::Volume& v, cleave_walk::BlockSource& source) {
        std::optional<QString> result;
        if (!cleave_walk::isPlainName(v.name)) {
            // Never joined into a path: reported like a name the system cannot create.
            reportFailedWrite(v.sourcePath, v.target,
                              QStringLiteral("文件名不是单一的文件名: ") + common::reprText(v.name), true, signal,
                              logname);
        } else {
            auto cut = hooksFor(v.sourcePath, signal, logname);
            cut.outline = cleave_walk::outlineStep(v);
            cut.writing = written;
            result = cleave_walk::cutVolume(source.get(), v.sourcePath, v.target, v.start, v.end, *v.droplist, cut);
        }
        if (!result) {
            failedVolumes.emplace_back(v.source, v.name);
            failed.insert(v.source);
        } else if (result->endsWith(QLatin1String(".txt"))) {
            cleave_walk::listTitles(*result, v);
        }
    };
    const workbook::Sheet& control = book.sheet(QStringLiteral("Sheet1"));
    cleave_walk::walkSheet(control, {16, 18, 22}, scr_pdfs, dst_pdfs, iscontaincover, hooks);

    workbook::Table table = workbook::tableOf(control);
    const QString resultHeading = QStringLiteral("是否成功");
    int column = table.column(resultHeading);
    if (column < 0) {
        table.headings << resultHeading;
        column = table.headings.size() - 1;
        for (auto& row : table.rows)
            row.emplace_back();
    }
    for (auto& row : table.rows)
        row[static_cast<size_t>(column)] = workbook::Cell();
    if (!failedVolumes.empty()) {
        const int sourceColumn = table.column(QStringLiteral("文件名"));
        const int volumeColumn = table.column(QStringLiteral("切分后文件名"));
        if (sourceColumn < 0 || volumeColumn < 0)
            FOLVANE_FAIL(QStringLiteral("控制表缺少\"文件名\"或\"切分后文件名\"列"));
        for (const auto& [source, volume] : failedVolumes)
            for (auto& row : table.rows)
                if (row[static_cast<size_t>(sourceColumn)] == workbook::Cell::text(source) &&
                    row[static_cast<size_t>(volumeColumn)] == workbook::Cell::text(volume))
                    row[static_cast<size_t>(column)] = workbook::Cell::text(QStringLiteral("异常"));
    }
    workbook::writeTable(tb_path, table, book);

    for (const auto& name : failed)
        used.erase(name);
    return used;
}

void add_bookmarks_layers_to_single_DividerHunt(const QString& path,
                                                 const std::vector<std::pair<QString, int>>& bookmark_parent_list)
{
    cleave_walk::outlineFromLeadingIndexes(path, bookmark_parent_list);
}

}  // namespace volume_cleave
