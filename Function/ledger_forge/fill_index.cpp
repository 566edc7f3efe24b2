// The first pass over the control workbook: headings, page-1 rows and the
// index columns.
#include "ledger_forge.h"
#include "ledger_columns.h"

#include "failure.h"
#include "pathjoin.h"
#include "pytext.h"
#include "workbook.h"

#include "textvault.h"

#include <QDir>

namespace ledger_forge {

// A heading's position is its column, counted from 1. The order must agree with the columns
// constants, and with cleave_walk, which reads the source name from column 1 and the page from
// column 3.
const QStringList kHeadings = {
    QStringLiteral("文件名"),
    QStringLiteral("文本内容"),
    QStringLiteral("页码"),
    QStringLiteral("下限文本置信度"),
    QStringLiteral("平均文本置信度"),
    QStringLiteral("第一大相似度列表"),
    QStringLiteral("第一大相似度匹配内容列表"),
    QStringLiteral("第二大相似度列表"),
    QStringLiteral("第二大相似度匹配内容列表"),
    QStringLiteral("第三大相似度列表"),
    QStringLiteral("第三大相似度匹配内容列表"),
    QStringLiteral("第四大相似度列表"),
    QStringLiteral("第四大相似度匹配内容列表"),
    QStringLiteral("第五大相似度列表"),
    QStringLiteral("第五大相似度匹配内容列表"),
    QStringLiteral("匹配到的内容"),
    QStringLiteral("是否有索引结构"),
    QStringLiteral("索引内容"),
    QStringLiteral("索引层级"),
    QStringLiteral("上一级别索引"),
    QStringLiteral("命名合法性检测"),
    QStringLiteral("切分后文件名"),
};

// All changes stay in memory until the save at the end, so a failure on the way leaves the
// workbook file unchanged.
void fill_tb_index(const QString& tb_path)
{
    workbook::Workbook wb = workbook::Workbook::load(tb_path);
    workbook::Sheet& ws = wb.sheet(QStringLiteral("Sheet1"));
    for (int c = 0; c < kHeadings.size(); ++c)
        ws.setText(1, c + 1, kHeadings[c]);

    int i = 2;
    int num_null = 0;
    std::optional<workbook::Cell> filename_pre;  // none before the first row
    while (num_null <= columns::kEmptyRowLimit) {
        const workbook::Cell filename_now = ws.cell(i, columns::kFile);
        if (filename_now.isEmpty()) {
            // Blank rows are counted in total, not in sequence. They leave filename_pre alone, so
            // the same name after a gap does not count as a new file.
            ++num_null;
            ++i;
            continue;
        }
        if (!filename_pre || *filename_pre != filename_now) {
            filename_pre = filename_now;
            if (columns::wholeNumberAt(ws.cell(i, columns::kPage), i, QStringLiteral("页码")) != 1) {
                // The pages in front of the PDF's first separator.
                ws.insertRows(i);
                // The insert has moved the current row down to i + 1, so the name is copied from
                // there. If a file's first row is row 2 with page 4, row 2 now holds page 1 and
                // page 4 is in row 3. The next turn reads that row, finds its name equal to
                // filename_pre and goes on to its index without inserting again.
                ws.setCell(i, columns::kFile, ws.cell(i + 1, columns::kFile));
                ws.setText(i, columns::kPage, QStringLiteral("1"));
                ++i;
                continue;
            }
        }
        const QString ocrtxt = ws.cell(i, columns::kMatched).toText();
        const IndexList list_index = find_index(ocrtxt);
        // "是" can stand beside an empty index and level: find_index reports so for a single number
        // of 99 or more.
        ws.setText(i, columns::kHasIndex, list_index.isindex ? QStringLiteral("是") : QStringLiteral("否"));
        ws.setText(i, columns::kIndex, list_index.ocr_index);
        if (list_index.n_layers)
            ws.setNumber(i, columns::kLevel, *list_index.n_layers);
        else
            ws.clearCell(i, columns::kLevel);
        ++i;
    }
    wb.save(tb_path);
}

void gen_ori_ocr_excel(const QString& textFolder)
{
    const textvault::OcrTable table = textvault::get_df_from_sqlite_OCRtxt(textFolder);
    workbook::TextTable out;
    out.headings = table.columns;
    out.rows = table.rows;
    // The table goes to the process's working directory, not to textFolder.
    workbook::writeTable(common::joinPath(QDir::currentPath(), QStringLiteral("ori_tb_OCR.xlsx")), out);
}

}  // namespace ledger_forge
