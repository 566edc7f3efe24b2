/*
 * Cuts scanned PDFs into volumes as a control sheet directs, then writes the outcome back into
 * that workbook. cleave_walk walks the sheet and cuts the pages; the hooks supplied here check
 * each volume, report failures and create the files that stand for an empty volume. During a run
 * the hooks fill `used`, `failed` and `failedVolumes`, which are read once the walk has returned:
 * the pairs choose the rows to mark, and sources with a failure are taken out of the returned
 * names. An exception leaving the walk leaves the workbook unmarked.
 */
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

// An error text that contains this is shown to the user as a file name with special characters
// instead of as the raw error.
const QString kSpecialSymbol = QStringLiteral("No such file or directory:");

// The failed-write report: the run log line, then the text for the user
// (`shown` when given).
void reportFailedWrite(const QString& old, const QString& path, const QString& text, bool specialSymbol,
                       const common::TextSink& signal, const QString& logname, const QString& shown = QString())
{
    // Logged before the sink is checked, so the failure is on record even when that check raises.
    common::appendText(logname, QStringLiteral("文件===========") + old +
                                    QStringLiteral(" ===========中的，==============[") + path +
                                    QStringLiteral("] 报错======") + text + QStringLiteral("====== \n"));
    if (!signal)
        FOLVANE_FAIL(QStringLiteral("no text sink to report the failed volume on"));
    if (!shown.isEmpty()) {
        signal(shown);
    } else if (specialSymbol || text.contains(kSpecialSymbol)) {
        cleave_walk::printLine(QStringLiteral("文件名包含特殊符号"));
        signal(path + QStringLiteral(",中包含特别符号无法创建文件， 原pdf文件为") + old + QStringLiteral("\n"));
    } else {
        signal(text);
    }
}

// A volume the workbook itself rules out: logged like a failed write, shown
// with its path and the reason.
void reportUnwritten(const QString& old, const QString& path, const QString& reason, const common::TextSink& signal,
                     const QString& logname)
{
    reportFailedWrite(old, path, reason, false, signal, logname, path + QStringLiteral(" 未写出，") + reason);
}

// The empty-volume placeholders beside the volumes: a folder and three
// text files, each name made free in its own folder; gives the path of the
// fourth text file, which the caller fills.
// `note` is told each path before it is created.
QString emptyPlaceholders(const QString& target, const std::function<void(const QString&)>& note = {})
{
    const auto [root, fileName] = cleave_walk::splitPath(target);
    const QString base = fileName.left(fileName.size() - 4);
    const auto in = [&root = root](const char* folder, const QString& name) {
        return common::joinPath(root, QString::fromUtf8(folder), name);
    };
    const auto noted = [&note](const QString& path) {
        if (note)
            note(path);
        return path;
    };
    QString name = freeName(base, [&](const QString& n) { return cleave_walk::isDir(in("空文件夹", n)); });
    cleave_walk::makeDir(noted(in("空文件夹", name)));
    common::writeText(noted(in("空txt样式1", name + QStringLiteral(".txt"))), QString());
    // The search goes on from the name settled above, not from `base`, so a suffix gained in one
    // folder is carried to the later ones.
    name = freeName(name, [&](const QString& n) { return cleave_walk::exists(in("空txt样式2", n + QStringLiteral(".txt"))); });
    common::writeText(noted(in("空txt样式2", name + QStringLiteral(".txt"))), base + QStringLiteral("\n"));
    name = freeName(name, [&](const QString& n) { return cleave_walk::exists(in("空txt样式3", n + QStringLiteral(".txt"))); });
    common::writeText(noted(in("空txt样式3", name + QStringLiteral(".txt"))), QStringLiteral("参见不适用"));
    // Not created here; the ".txt" ending is how split_pdfs_in_tb recognises an empty volume.
    return in("空txt样式4", name + QStringLiteral(".txt"));
}

cleave_walk::CutHooks hooksFor(const QString& old, const common::TextSink& signal, const QString& logname)
{
    cleave_walk::CutHooks hooks;
    // The lambda copies `old`, `signal` and `logname`, so the hook stays usable after the
    // references passed in are gone.
    hooks.writeFailed = [=](const QString& path, const std::exception& e) -> std::optional<QString> {
        common::printTrace(e);
        reportFailedWrite(old, path, common::errorText(e), false, signal, logname);
        return std::nullopt;
    };
    hooks.emptyVolume = [](const QString& target) { return emptyPlaceholders(target); };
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
                             const SplitNotes& notes)
{
    const workbook::Workbook book = workbook::Workbook::load(tb_path);
    SourceNames used;
    SourceNames failed;
    std::vector<std::pair<QString, QString>> failedVolumes;
    // Each failure on a line of its own, whatever the text before it was.
    const common::TextSink lines = [&signal](const QString& text) {
        if (signal)
            signal(text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
    };
    // `lines` is never empty itself, so passing it without a `signal` would hide the missing sink
    // from the check in reportFailedWrite.
    const common::TextSink sink = signal ? lines : common::TextSink();
    // Leaves `failed` alone: an unnamed volume is recorded under an empty source but counts
    // against the PDF above it, so each hook adds the source itself.
    const auto fail = [&](const QString& source, const QString& volume) {
        failedVolumes.emplace_back(source, volume);
        if (notes.failedVolume)
            notes.failedVolume();
    };

    cleave_walk::WalkHooks hooks;
    hooks.nameRead = [&](const workbook::Cell& name) { used.insert(nameOf(name)); };
    const auto alreadyMoved = [&](const QString& source) { return notes.alreadyMoved && notes.alreadyMoved(source); };
    hooks.volume = [&](const cleave_walk::Volume& v, cleave_walk::BlockSource& source) {
        if (alreadyMoved(v.source))
            return;  // its source is no longer there to be opened
        // Stays without a value when the volume is refused before cutting, so refusals and failed
        // cuts share the handling below.
        std::optional<QString> result;
        const auto noted = [&](const QString& path) {
            if (notes.writing)
                notes.writing(v.source, path);
        };
        // The name is tested before the source is asked for its page count, and `true` picks the
        // special-character wording whatever the reason says.
        if (!cleave_walk::isPlainName(v.name)) {
            // Never joined into a path: reported like a name the system cannot create.
            reportFailedWrite(v.sourcePath, v.target,
                              QStringLiteral("文件名不是单一的文件名: ") + common::reprText(v.name), true, sink,
                              logname);
        } else if (const QString outside = cleave_walk::rangeFailure(v, source.get()->pageCount());
                   !outside.isEmpty()) {
            reportUnwritten(v.sourcePath, v.target, outside, sink, logname);
        } else {
            // These hooks refer to locals of this call, so they must not be kept beyond the cut.
            auto cut = hooksFor(v.sourcePath, sink, logname);
            cut.outline = cleave_walk::outlineStep(v);
            cut.writing = noted;
            cut.emptyVolume = [&](const QString& target) { return emptyPlaceholders(target, noted); };
            result = cleave_walk::cutVolume(source.get(), v.sourcePath, v.target, v.start, v.end, *v.droplist, cut);
        }
        if (!result) {
            fail(v.source, v.name);
            failed.insert(v.source);
        } else if (result->endsWith(QLatin1String(".txt"))) {
            // An empty volume gives the path of a file not created yet, so the path is told first
            // and the file then filled with the titles.
            noted(*result);
            cleave_walk::listTitles(*result, v);
        }
    };
    hooks.unnamedVolume = [&](int row, const QString& name, const QString& previous) {
        const QString target = common::joinPath(dst_pdfs, name + QStringLiteral(".pdf"));
        const QString old = previous.isEmpty() ? QString() : cleave_walk::sourcePathOf(scr_pdfs, previous);
        reportUnwritten(old, target, QStringLiteral("第%1行的文件名为空").arg(row), sink, logname);
        // The empty source becomes an empty cell when rows are compared below, so it matches a row
        // whose "文件名" is empty.
        fail(QString(), name);
        // The rows belong to the PDF above them; it is not split whole.
        if (!previous.isEmpty())
            failed.insert(previous);
    };
    const workbook::Sheet& control = book.sheet(QStringLiteral("Sheet1"));
    cleave_walk::walkSheet(control, {16, 18, 22}, scr_pdfs, dst_pdfs, iscontaincover, hooks);

    workbook::Table table = workbook::tableOf(control);
    const QString resultHeading = QStringLiteral("是否成功");
    int column = table.column(resultHeading);
    if (column < 0) {
        // The new column takes the next index and each row gains a cell: with 3 headings the
        // column is 3 and rows grow to 4 cells.
        table.headings << resultHeading;
        column = table.headings.size() - 1;
        for (auto& row : table.rows)
            row.emplace_back();
    }
    // Old marks are wiped first, so a volume that succeeds this time does not keep an earlier
    // "异常".
    for (auto& row : table.rows)
        row[static_cast<size_t>(column)] = workbook::Cell();
    // The two columns are needed only when there is something to mark; if one is missing, this
    // raises before the workbook is written.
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
    // Runs even without failures, so that wiped marks reach the file.
    workbook::writeTable(tb_path, table, book);

    for (const auto& name : failed)
        used.erase(name);
    // erase gives the next valid iterator. The entry without a value is tested first and stays,
    // since it has no name to ask about.
    for (auto it = used.begin(); it != used.end();)
        it = *it && alreadyMoved(**it) ? used.erase(it) : std::next(it);
    return used;
}

void add_bookmarks_layers_to_single_DividerHunt(const QString& path,
                                                 const std::vector<std::pair<QString, int>>& bookmark_parent_list)
{
    cleave_walk::outlineFromLeadingIndexes(path, bookmark_parent_list);
}

}  // namespace volume_cleave
