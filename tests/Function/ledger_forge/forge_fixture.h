#pragma once
// Control workbooks for the pass tests, made in code.
#include "ledger_forge.h"
#include "textsink.h"
#include "workbook.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// One recognised separator page, as the index table page writes it.
struct SourceRow {
    const char* file;
    const char* page;
    const char* text;
};

// A sheet "Sheet1" holding only these headings.
inline workbook::Workbook withHeadings(const QStringList& headings)
{
    workbook::Workbook book;
    workbook::Sheet& s = book.addSheet(QStringLiteral("Sheet1"));
    for (int c = 0; c < headings.size(); ++c)
        s.setText(1, c + 1, headings[c]);
    return book;
}

// The page heads column 2 "OCRtext" until the first pass renames it.
inline QStringList pageHeadings()
{
    QStringList h = ledger_forge::kHeadings.mid(0, 16);
    h[1] = QStringLiteral("OCRtext");
    return h;
}

// The first 16 columns the index table page writes (no catalogue): column 16
// repeats the recognised text, the similarity columns stay empty.
inline workbook::Workbook sixteenColumns(const std::vector<SourceRow>& rows)
{
    workbook::Workbook book = withHeadings(pageHeadings());
    workbook::Sheet& s = book.sheet(QStringLiteral("Sheet1"));
    int r = 2;
    for (const SourceRow& row : rows) {
        s.setText(r, 1, u(row.file));
        s.setText(r, 2, u(row.text));
        s.setText(r, 3, u(row.page));
        s.setText(r, 4, u("0.91"));
        s.setText(r, 5, u("0.975"));
        s.setText(r, 16, u(row.text));
        ++r;
    }
    return book;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A temporary folder with a workbook path, a run log path and a sink that
// keeps what the pass reports.
class ForgeFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString book = dir.filePath(QStringLiteral("控制表.xlsx"));
    QString log = dir.filePath(QStringLiteral("run.txt"));
    QStringList sunk;
    common::TextSink sink = [this](const QString& t) { sunk << t; };
};
