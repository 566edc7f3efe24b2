/*
 * Cuts volumes as a workbook in the older column layout directs, printing a trace as it goes and
 * letting failures out as exceptions. split_pdfs_in_tb hands the sheet to cleave_walk::walkSheet,
 * which calls writeVolume for a volume; that prints what it is about to do, then cuts. A volume
 * without pages gets a folder and a text file instead, and its titles are then listed in that text
 * file. Nothing is remembered between volumes.
 */
#include "volume_cleave_bare.h"

#include "cleave_cut.h"
#include "cleave_walk.h"
#include "failure.h"
#include "pytext.h"
#include "workbook.h"
#include "pathjoin.h"
#include "textfile.h"

namespace volume_cleave_bare {

namespace {

// A folder and a text file holding the volume's name, both directly in the
// volume's folder.
QString emptyPlaceholders(const QString& target)
{
    const auto [folder, fileName] = cleave_walk::splitPath(target);
    // Relies on a four-character ending such as ".pdf"; "3-1.pdf" gives "3-1".
    const QString name = fileName.left(fileName.size() - 4);
    QString base = cleave_walk::freeName(name, [&folder = folder](const QString& n) {
        return cleave_walk::isDir(common::joinPath(folder, n));
    });
    cleave_walk::makeDir(common::joinPath(folder, base));
    // Starts from the folder's name, so a change needed there also shows in the text file's name.
    base = cleave_walk::freeName(base, [&folder = folder](const QString& n) {
        return cleave_walk::exists(common::joinPath(folder, n + QStringLiteral(".txt")));
    });
    const QString text = common::joinPath(folder, base + QStringLiteral(".txt"));
    // Holds the volume's own name, not the one made free.
    common::writeText(text, name + QStringLiteral("\n"));
    return text;
}

// Leaves writeFailed unset, so a failed write is raised instead of becoming an empty result. The
// callers below depend on this when they dereference cutVolume's result unchecked.
cleave_walk::CutHooks hooks()
{
    cleave_walk::CutHooks h;
    h.emptyVolume = emptyPlaceholders;
    return h;
}

// An open end prints as an empty line.
QString endText(const std::optional<int>& end)
{
    return end ? QString::number(*end) : QString();
}

// Builds the trace in Python list form. A record on page 3 with an empty index reads [title, 3,
// '', None]; the third item is a fixed filler.
QString reprRecords(const std::vector<cleave_walk::Record>& records)
{
    QStringList items;
    for (const auto& r : records)
        items << QStringLiteral("[%1, %2, '', %3]")
                     .arg(common::reprText(r.title))
                     .arg(r.page)
                     .arg(r.index.isEmpty() ? QStringLiteral("None") : common::reprText(r.index));
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// An open end shows as '' and dropped pages 2 and 5 as [2, 5].
QString reprCut(const cleave_walk::Volume& v)
{
    QStringList drops;
    for (int page : *v.droplist)
        drops << QString::number(page);
    return QStringLiteral("(%1, %2, %3, %4, [%5])")
        .arg(common::reprText(v.sourcePath), common::reprText(v.target))
        .arg(v.start)
        .arg(v.end ? QString::number(*v.end) : QStringLiteral("''"), drops.join(QStringLiteral(", ")));
}

// The trace comes before the name check, so when a name is refused the last block printed shows
// which volume it was.
void writeVolume(const cleave_walk::Volume& v, cleave_walk::BlockSource& source)
{
    using cleave_walk::printLine;
    printLine(QString(39, QLatin1Char('$')));
    printLine(v.name);
    printLine(QString::number(v.start));
    printLine(endText(v.end));
    printLine(reprRecords(v.records));
    // Must precede the cut, which uses v.target as a path.
    if (!cleave_walk::isPlainName(v.name))
        FOLVANE_FAIL(QStringLiteral("第%1行的切分后文件名不是单一的文件名: ").arg(v.row) + common::reprText(v.name));
    printLine(QStringLiteral("这是报错信号"));
    printLine(reprCut(v));
    auto cut = hooks();
    // The step is built once, outside the hook body, and runs during cutVolume. A trace that stops
    // after "b" without "c" means the step itself raised.
    cut.outline = [step = cleave_walk::outlineStep(v)](outline_kit::MyPDFHandler& pdf) {
        printLine(QStringLiteral("a"));
        printLine(QStringLiteral("a1"));
        printLine(QStringLiteral("b"));
        step(pdf);
        printLine(QStringLiteral("c"));
    };
    const QString result = *cleave_walk::cutVolume(source.get(), v.sourcePath, v.target, v.start, v.end,
                                                   *v.droplist, cut);
    if (result.endsWith(QLatin1String(".pdf"))) {
        printLine(QStringLiteral("$$$$$$$$$$$$$QQQQQQQQQQQQQQ$$$$$$$$$$$$$$$$$$$"));
    } else {
        printLine(QStringLiteral("a"));
        // The placeholder text already exists with the volume's name in it. A target without a
        // ".pdf" ending comes back unchanged and may match neither test.
        if (result.endsWith(QLatin1String(".txt")))
            cleave_walk::listTitles(result, v);
    }
}

}  // namespace

QString split_pdf(const QString& old, const QString& new_, int first_A, std::optional<int> first_B,
                  const std::vector<int>& droplist)
{
    return *cleave_walk::cutVolume(old, new_, first_A, first_B, droplist, hooks());
}

void split_pdfs_in_tb(const QString& tb_path, const QString& scr_pdfs, const QString& dst_pdfs, bool iscontaincover)
{
    const workbook::Workbook book = workbook::Workbook::load(tb_path);
    cleave_walk::WalkHooks walk;
    // Prints the two bounds the walk reports for a finished block.
    walk.blockDone = [](int first, int last) {
        cleave_walk::printLine(QStringLiteral("--------------------------"));
        cleave_walk::printLine(QString::number(first));
        cleave_walk::printLine(QString::number(last));
    };
    walk.volume = writeVolume;
    // Columns for text, index and volume name, 1-based.
    cleave_walk::walkSheet(book.sheet(QStringLiteral("Sheet1")), {2, 7, 11}, scr_pdfs, dst_pdfs, iscontaincover,
                           walk);
    // Reached only when the walk ends without an exception, so its absence from the trace marks a
    // broken run.
    cleave_walk::printLine(QStringLiteral("读表结束"));
}

void add_bookmarks_layers_to_single_DividerHunt(const QString& path,
                                                 const std::vector<std::pair<QString, int>>& bookmark_parent_list)
{
    cleave_walk::outlineFromLeadingIndexes(path, bookmark_parent_list);
}

}  // namespace volume_cleave_bare
