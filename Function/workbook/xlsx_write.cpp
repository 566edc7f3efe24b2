// Writing .xlsx through libxlsxwriter into a temporary file beside the
// target, then renaming it over the target.
#include "workbook.h"

#include "failure.h"
#include "osfile.h"
#include "pathjoin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>

namespace workbook {

namespace {

QString columnName(int column)
{
    QString name;
    for (int c = column; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name;
}

QString cellName(const Sheet& sheet, int row, int column)
{
    return QStringLiteral("%1!%2%3").arg(sheet.name(), columnName(column)).arg(row);
}

using common::replaceFile;

// Owns the libxlsxwriter workbook until it is closed.
class Writer {
public:
    explicit Writer(const QString& path)
        : book_(workbook_new(QFile::encodeName(path).constData()))
    {
    }
    ~Writer()
    {
        if (book_)
            workbook_close(book_);
    }
    lxw_workbook* book() const { return book_; }
    lxw_error close()
    {
        lxw_error e = workbook_close(book_);
        book_ = nullptr;
        return e;
    }

private:
    lxw_workbook* book_;
};

void writeCell(lxw_worksheet* ws, const Sheet& sheet, int row, int column, const Cell& cell)
{
    lxw_error e = LXW_NO_ERROR;
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(column - 1);
    QString text;
    switch (cell.kind()) {
    case Kind::Empty:
        return;
    case Kind::Boolean:
        e = worksheet_write_boolean(ws, r, c, cell.boolValue() ? 1 : 0, nullptr);
        break;
    case Kind::Number:
        if (std::isfinite(cell.numberValue())) {
            e = worksheet_write_number(ws, r, c, cell.numberValue(), nullptr);
            break;
        }
        text = cell.toText();  // a spreadsheet holds no NaN or infinity
        [[fallthrough]];
    case Kind::Text: {
        if (cell.isText())
            text = cell.textValue();
        if (text.size() > kMaxCellText)
            FOLVANE_FAIL(QStringLiteral("单元格%1的文本有%2个字符，超过Excel单元格上限%3个字符，无法保存")
                             .arg(cellName(sheet, row, column))
                             .arg(text.size())
                             .arg(kMaxCellText));
        // Always a string: a text that looks like a formula stays a text.
        e = worksheet_write_string(ws, r, c, escapeLiterals(text).toUtf8().constData(), nullptr);
        if (e == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            FOLVANE_FAIL(QStringLiteral("单元格%1的文本超过Excel单元格上限%2个字符，无法保存")
                             .arg(cellName(sheet, row, column))
                             .arg(kMaxCellText));
        break;
    }
    }
    if (e != LXW_NO_ERROR)
        FOLVANE_FAIL(QStringLiteral("无法写入单元格%1：%2")
                         .arg(cellName(sheet, row, column), QString::fromUtf8(lxw_strerror(e))));
}

void writeAll(lxw_workbook* book, const Workbook& source)
{
    for (int i = 0; i < source.sheetCount(); ++i) {
        const Sheet& sheet = source.sheetAt(i);
        lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name().toUtf8().constData());
        if (!ws)
            FOLVANE_FAIL(QStringLiteral("工作表名无效：%1").arg(sheet.name()));
        const int rows = sheet.maxRow();
        const int columns = sheet.maxColumn();
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c)
                writeCell(ws, sheet, r, c, sheet.cell(r, c));
    }
}

}  // namespace

void Workbook::save(const QString& path) const
{
    const QString shown = common::shownPath(path);
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        FOLVANE_FAIL(QStringLiteral("无法保存Excel文件，文件夹不存在：%1").arg(shown));
    if (target.isDir())
        FOLVANE_FAIL(QStringLiteral("无法保存Excel文件，同名文件夹已存在：%1").arg(shown));

    // Reserves a unique name in the target's folder, so the final rename
    // stays on one file system; removed again on every failure.
    // A short name of its own: the target's name may already be as long as
    // the file system allows.
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".~folvane.XXXXXX.tmp")));
    if (!temp.open())
        FOLVANE_FAIL(QStringLiteral("无法保存Excel文件（无法在文件夹中创建临时文件）：%1（%2）")
                         .arg(shown, temp.errorString()));
    const QString tempPath = temp.fileName();
    temp.close();

    {
        Writer writer(tempPath);
        if (!writer.book())
            FOLVANE_FAIL(QStringLiteral("无法保存Excel文件：%1").arg(shown));
        writeAll(writer.book(), *this);
        if (sheets_.empty() && !workbook_add_worksheet(writer.book(), nullptr))
            FOLVANE_FAIL(QStringLiteral("无法保存Excel文件：%1").arg(shown));
        const lxw_error e = writer.close();
        if (e != LXW_NO_ERROR)
            FOLVANE_FAIL(QStringLiteral("无法保存Excel文件：%1（%2）")
                             .arg(shown, QString::fromUtf8(lxw_strerror(e))));
    }

    // The new file takes the old one's permissions (a fresh temporary file
    // is readable by its owner only).
    const QFile::Permissions mode = target.exists()
        ? QFile::permissions(path)
        : (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
           | QFile::ReadOther);
    QFile::setPermissions(tempPath, mode);
    if (!replaceFile(tempPath, path))
        FOLVANE_FAIL(QStringLiteral("无法保存Excel文件（文件可能已被其他程序打开）：%1").arg(shown));
    temp.setAutoRemove(false);
}

}  // namespace workbook
