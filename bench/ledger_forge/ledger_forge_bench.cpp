// The three passes on a large control workbook, against a plain load and
// save of the same workbook through the workbook kit.
#include "ledger_forge.h"
#include "workbook.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Rows as the index table page writes them: 100 rows per PDF, headings
// three levels deep, every other PDF starting after page 1.
workbook::Workbook generated(int rows)
{
    workbook::Workbook book;
    workbook::Sheet& s = book.addSheet(QStringLiteral("Sheet1"));
    // Sheet columns count from 1 and kHeadings from 0. The second column is headed OCRtext in
    // place of its kHeadings entry.
    for (int c = 0; c < 16; ++c)
        s.setText(1, c + 1, c == 1 ? QStringLiteral("OCRtext") : ledger_forge::kHeadings[c]);
    for (int k = 0; k < rows; ++k) {
        const int pdf = k / 100;
        const int n = k % 100;
        // Pages rise by three within a PDF: 1, 4, 7 up to 298 for even PDF numbers, and 2, 5, 8 up
        // to 299 for odd ones.
        const int page = n * 3 + 1 + (pdf % 2);
        QString text;
        // Seven rows form one group with a common leading number: n = 7 to 13 all give 2, starting
        // with "2 第2部分", where one arg() fills both places. The group also holds a slash, a line
        // break and a heading without a number, so the passes meet those cases too.
        switch (n % 7) {
        case 0: text = QStringLiteral("%1 第%1部分").arg(n / 7 + 1); break;
        case 1: text = QStringLiteral("%1-1 概况说明").arg(n / 7 + 1); break;
        case 2: text = QStringLiteral("%1-1-1 基本情况/明细").arg(n / 7 + 1); break;
        case 3: text = QStringLiteral("%1-1-2 财务状况").arg(n / 7 + 1); break;
        case 4: text = QStringLiteral("%1-2 货币资金\n库存现金").arg(n / 7 + 1); break;
        case 5: text = QStringLiteral("审计说明"); break;
        default: text = QStringLiteral("%1-2-1 银行存款").arg(n / 7 + 1); break;
        }
        // Row 1 holds the headings, so k = 0 goes to row 2.
        const int r = k + 2;
        s.setText(r, 1, QStringLiteral("B%1").arg(pdf, 4, 10, QLatin1Char('0')));
        s.setText(r, 2, text);
        s.setText(r, 3, QStringLiteral("%1").arg(page, 4, 10, QLatin1Char('0')));
        s.setText(r, 4, QStringLiteral("0.9%1").arg(n % 10));
        s.setText(r, 5, QStringLiteral("0.98%1").arg(n % 10));
        // Column 16 repeats the text of column 2; columns 6 to 15 get a heading but no value here.
        s.setText(r, 16, text);
    }
    return book;
}

// Takes a copy, so sorting leaves the caller's samples in the order they were measured. Five
// samples give the one at index 2; an empty vector is not allowed.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

// Builds the workbook once, then measures each step five times in milliseconds and reports medians
// on stderr. The argument sets the number of data rows.
int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int repeats = 5;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.xlsx"));
    const QString work = dir.filePath(QStringLiteral("work.xlsx"));
    const QString log = dir.filePath(QStringLiteral("run.txt"));
    generated(rows).save(source);

    std::vector<double> trip, fill, parent, names, completedTrip, loadOnly;
    for (int k = 0; k < repeats; ++k) {
        // QFile::copy does not overwrite an existing file, so the old working copy has to go
        // first.
        QFile::remove(work);
        QFile::copy(source, work);
        QElapsedTimer t;
        t.start();
        workbook::Workbook::load(work).save(work);
        trip.push_back(t.nsecsElapsed() / 1e6);

        // A fresh copy again, so that the passes start from the source workbook and not from the
        // one the round trip just saved.
        QFile::remove(work);
        QFile::copy(source, work);
        t.restart();
        ledger_forge::fill_tb_index(work);
        fill.push_back(t.nsecsElapsed() / 1e6);
        // The passes share one file and each starts from what the one before it saved, so their
        // order matters. Restarting the clock keeps their times apart.
        t.restart();
        ledger_forge::find_parent_index(common::TextSink(), work, log);
        parent.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        ledger_forge::compute_new_filename_new_loc(work, 3);
        names.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        const workbook::Workbook completed = workbook::Workbook::load(work);
        // The clock runs on from here, so the completed round trip includes this load: 300 ms to
        // load and 200 ms to save are recorded as 300 and 500.
        loadOnly.push_back(t.nsecsElapsed() / 1e6);
        completed.save(work);
        completedTrip.push_back(t.nsecsElapsed() / 1e6);
    }
    // This is a sum of medians, not the median of whole runs. If it is 900 ms, a plain trip of 200
    // ms gives 4.50 x, and completed trips of 250 ms give 900 / 750 = 1.20 x.
    const double passes = median(fill) + median(parent) + median(names);
    std::fprintf(stderr,
                 "rows %d (median of %d)\n"
                 "round trip, 16-column workbook  %8.1f ms\n"
                 "round trip, completed workbook  %8.1f ms (load %.1f ms)\n"
                 "fill_tb_index                   %8.1f ms\n"
                 "find_parent_index               %8.1f ms\n"
                 "compute_new_filename_new_loc    %8.1f ms\n"
                 "three passes                    %8.1f ms = %.2f x the 16-column round trip, "
                 "%.2f x three completed round trips\n",
                 rows, repeats, median(trip), median(completedTrip), median(loadOnly), median(fill), median(parent),
                 median(names), passes, passes / median(trip), passes / (3 * median(completedTrip)));
    return 0;
}
