// The second pass: parent index and naming check of every row, on the
// whole sheet read as text.
#include "ledger_forge.h"

#include "failure.h"
#include "pytext.h"
#include "textfile.h"
#include "workbook.h"

#include <QHash>

#include <vector>

namespace ledger_forge {

namespace {

const QString kFileHeading = QStringLiteral("文件名");
const QString kPageHeading = QStringLiteral("页码");
const QString kMatchedHeading = QStringLiteral("匹配到的内容");
const QString kIndexHeading = QStringLiteral("索引内容");
const QString kParentHeading = QStringLiteral("上一级别索引");
const QString kCheckHeading = QStringLiteral("命名合法性检测");
// The parent is taken from this column of the chosen row, by position.
constexpr int kParentValueColumn = 17;  // 0-based: column 18
// A matched text this long (in code points) gets the length warning.
constexpr int kLongName = 70;

int requireColumn(const workbook::TextTable& table, const QString& heading)
{
    const int c = table.column(heading);
    if (c < 0)
        FOLVANE_FAIL(QStringLiteral("Excel表中缺少列：%1").arg(heading));
    return c;
}

// A written column that the table lacks is added at its end.
int columnOrAdd(workbook::TextTable& table, const QString& heading)
{
    int c = table.column(heading);
    if (c >= 0)
        return c;
    table.headings << heading;
    for (QStringList& row : table.rows)
        row << QString();
    return int(table.headings.size()) - 1;
}

int sheetRow(int position) { return position + 2; }

// The rows of one source PDF and where each index text stands among them.
class FileRows {
public:
    FileRows(const workbook::TextTable& table, std::vector<int> positions, int indexColumn,
             const common::TextSink& sink, const QString& logName)
        : table_(table), positions_(std::move(positions)), sink_(sink), logName_(logName)
    {
        for (int p : positions_)
            if (const QString& index = table_.rows[p][indexColumn]; !index.isEmpty())
                byIndex_[index].push_back(p);
    }

    const std::vector<int>& positions() const { return positions_; }

    // The parent index of the row at `position`, or the empty text.
    QString parentOf(int position, const QString& ownIndex)
    {
        if (ownIndex.isEmpty() || !ownIndex.contains(QLatin1Char('-')))
            return QString();
        QString current = ownIndex;
        while (current.count(QLatin1Char('-')) >= 2) {
            const QString sought = current.left(current.lastIndexOf(QLatin1Char('-')));
            const std::vector<int>& found = candidates(sought);
            if (found.empty()) {
                current = sought;  // climb
                continue;
            }
            return chooseDash(position, current, sought, found);
        }
        const QString sought = current.left(current.indexOf(QLatin1Char('-')));
        const std::vector<int>& found = candidates(sought);
        if (!found.empty())
            return chooseDash(position, current, sought, found);

        // A number of ten or more digits (an OCR'd date) has no Chinese
        // numeral: it has no first chapter form, and the search goes on.
        const std::optional<int64_t> number = common::parseInt(sought);
        if (number && *number >= 0 && *number <= 999999999) {
            const QString heading = QStringLiteral("第") + change_num_ArabToChinese(*number) + QStringLiteral("章");
            const std::vector<int>& chapters = candidates(heading);
            if (!chapters.empty())
                return chooseChapter(position, chapters);
        }
        const std::vector<int>& chapters = candidates(QStringLiteral("第") + sought + QStringLiteral("章"));
        if (!chapters.empty())
            return chooseChapter(position, chapters);
        return QString();
    }

    void setPageColumn(int column) { pageColumn_ = column; }

private:
    const std::vector<int>& candidates(const QString& index) const
    {
        static const std::vector<int> none;
        const auto it = byIndex_.constFind(index);
        return it == byIndex_.constEnd() ? none : *it;
    }

    QString valueAt(int position) const
    {
        const QStringList& row = table_.rows[position];
        return kParentValueColumn < row.size() ? row[kParentValueColumn] : QString();
    }

    const QString& pageAt(int position) const
    {
        if (pageColumn_ < 0)
            FOLVANE_FAIL(QStringLiteral("Excel表中缺少列：%1").arg(kPageHeading));
        const QString& page = table_.rows[position][pageColumn_];
        if (page.isEmpty())
            FOLVANE_FAIL(QStringLiteral("Excel表第%1行的页码为空，无法比较父索引的位置").arg(sheetRow(position)));
        return page;
    }

    // Candidates before the row (by page text) give the latest of them.
    // Otherwise the dash form reports the misplacement.
    QString chooseDash(int position, const QString& resolving, const QString& sought,
                       const std::vector<int>& found)
    {
        if (found.size() == 1)
            return valueAt(found.front());
        if (const int before = latestBefore(position, found); before >= 0)
            return valueAt(before);
        QStringList rows;
        for (int p : found)
            rows << QString::number(sheetRow(p));
        const QString report = QStringLiteral("Excel表中的第") + QString::number(sheetRow(position))
            + QStringLiteral("行，索引为") + resolving + QStringLiteral("的内容。其父索引") + sought
            + QStringLiteral("，所处的位置为") + rows.join(QStringLiteral("，")) + QStringLiteral("位置异常！\n");
        if (sink_)
            sink_(report);
        common::appendText(logName_, report);
        return sought;
    }

    // The chapter form takes the earliest heading when none lies before.
    QString chooseChapter(int position, const std::vector<int>& found)
    {
        if (found.size() == 1)
            return valueAt(found.front());
        if (const int before = latestBefore(position, found); before >= 0)
            return valueAt(before);
        int earliest = found.front();
        for (int p : found)
            if (common::cpCompare(pageAt(p), pageAt(earliest)) < 0)
                earliest = p;
        return valueAt(earliest);
    }

    // The candidate with the highest page below the row's page, or -1.
    int latestBefore(int position, const std::vector<int>& found) const
    {
        const QString& own = pageAt(position);
        int chosen = -1;
        for (int p : found) {
            const QString& page = pageAt(p);
            if (common::cpCompare(page, own) < 0 && (chosen < 0 || common::cpCompare(page, pageAt(chosen)) > 0))
                chosen = p;
        }
        return chosen;
    }

    const workbook::TextTable& table_;
    std::vector<int> positions_;
    const common::TextSink& sink_;
    const QString& logName_;
    QHash<QString, std::vector<int>> byIndex_;
    int pageColumn_ = -1;
};

QString namingCheck(const QString& text)
{
    QString check;
    const QStringList illegal = find_ilegal_character(text);
    if (!illegal.isEmpty())
        check += QStringLiteral("检测到包含不可命名字符：【") + illegal.join(QStringLiteral("、"))
            + QStringLiteral("】。\n");
    if (common::cpLength(text) >= kLongName)
        check += QStringLiteral("文本长度大于等于70，建议精简。");
    return check;
}

}  // namespace

void find_parent_index(const common::TextSink& communication, const QString& tb_path,
                       const QString& log_name)
{
    // The sheet the first pass wrote, wherever the user moved it; the
    // workbook is kept for the user's other sheets, written back with it.
    const workbook::Workbook wb = workbook::Workbook::load(tb_path);
    workbook::TextTable table = workbook::textTableOf(wb.sheet(QStringLiteral("Sheet1")));
    const int fileColumn = requireColumn(table, kFileHeading);

    // Source PDFs in the order they first appear; each is handled alone.
    QStringList files;
    QHash<QString, std::vector<int>> rowsOf;
    for (int p = 0; p < table.rows.size(); ++p) {
        const QString& name = table.rows[p][fileColumn];
        if (name.isEmpty())
            continue;
        auto it = rowsOf.find(name);
        if (it == rowsOf.end()) {
            files << name;
            it = rowsOf.insert(name, {});
        }
        it->push_back(p);
    }
    if (files.isEmpty()) {
        workbook::writeTable(tb_path, table, wb);
        return;
    }

    const int indexColumn = requireColumn(table, kIndexHeading);
    const int matchedColumn = requireColumn(table, kMatchedHeading);
    const int pageColumn = table.column(kPageHeading);
    const int parentColumn = columnOrAdd(table, kParentHeading);
    const int checkColumn = columnOrAdd(table, kCheckHeading);

    // Parents are found on the table as read; results are stored after.
    std::vector<std::pair<int, std::pair<QString, QString>>> results;
    results.reserve(size_t(table.rows.size()));
    for (const QString& name : files) {
        FileRows rows(table, rowsOf.value(name), indexColumn, communication, log_name);
        rows.setPageColumn(pageColumn);
        for (int p : rows.positions()) {
            const QString parent = rows.parentOf(p, table.rows[p][indexColumn]);
            results.push_back({p, {parent, namingCheck(table.rows[p][matchedColumn])}});
        }
    }
    for (const auto& r : results) {
        table.rows[r.first][parentColumn] = r.second.first.isEmpty() ? QString() : r.second.first;
        table.rows[r.first][checkColumn] = r.second.second.isEmpty() ? QString() : r.second.second;
    }
    workbook::writeTable(tb_path, table, wb);
}

}  // namespace ledger_forge
