#pragma once
// Control workbooks for the pass tests, made in code.
#include "workbook.h"

#include <QFile>
#include <QString>

#include <vector>

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// One recognised separator page, as the index table page writes it.
struct SourceRow {
    const char* file;
    const char* page;
    const char* text;
};

// The first 16 columns the index table page writes (no catalogue): column 16
// repeats the recognised text, the similarity columns stay empty.
inline workbook::Workbook sixteenColumns(const std::vector<SourceRow>& rows)
{
    static const char* const headings[] = {
        "文件名", "OCRtext", "页码", "下限文本置信度", "平均文本置信度", "第一大相似度列表",
        "第一大相似度匹配内容列表", "第二大相似度列表", "第二大相似度匹配内容列表", "第三大相似度列表",
        "第三大相似度匹配内容列表", "第四大相似度列表", "第四大相似度匹配内容列表", "第五大相似度列表",
        "第五大相似度匹配内容列表", "匹配到的内容"};
    workbook::Workbook book;
    workbook::Sheet& s = book.addSheet(QStringLiteral("Sheet1"));
    for (int c = 0; c < 16; ++c)
        s.setText(1, c + 1, u(headings[c]));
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
