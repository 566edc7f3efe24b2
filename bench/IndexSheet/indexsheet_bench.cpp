// A build of the control workbook through the index table page (a local
// host, the event loop running until the run's last text is shown) against
// the workbook write alone of the same table; once without and once with a
// catalogue, whose baseline is the matcher plus the write.
// indexsheet_bench [rows] [catalogue texts]
#include "OcrTable.h"
#include "runThread.h"

#include "MainWinSignals.h"
#include "localhost.h"
#include "matchvault.h"
#include "sqlitedb.h"
#include "textvault.h"
#include "workbook.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class Entry : public QWidget, public plinth::FunctionObject {};

// Sorts its own copy, so the caller's samples keep their order. The list must not be empty; an
// even count gives the upper of the two middle values.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Separator texts as recognised: headings three levels deep, some plain.
QString separatorText(int k) {
    // The remainder picks the form and k / 5 + 1 the leading number: k = 7 gives case 2 and "2-1-1
    // 基本情况".
    switch (k % 5) {
    case 0: return QStringLiteral("%1 第%1部分").arg(k / 5 + 1);
    case 1: return QStringLiteral("%1-1 概况说明").arg(k / 5 + 1);
    case 2: return QStringLiteral("%1-1-1 基本情况").arg(k / 5 + 1);
    case 3: return QStringLiteral("%1-2 货币资金 库存现金").arg(k / 5 + 1);
    default: return QStringLiteral("审计说明");
    }
}

// Paths are relative, so the current folder must already be the work folder. One transaction holds
// all the inserts, which spares a commit per row.
void makeTable(int rows) {
    QDir().mkpath(QStringLiteral("database"));
    textvault::creat_tb();
    sqlitedb::Connection db(QStringLiteral("database/txt_OCR.db"), sqlitedb::Connection::Mode::OpenOnly);
    db.begin();
    // Stored out of order, as several loads leave it.
    for (int i = 0; i < rows; ++i) {
        // 7919 is prime, so each k from 0 to rows - 1 comes up once unless rows is a multiple of
        // it. With 10000 rows the order starts 0, 7919, 5838. The product stays within a 32-bit
        // int up to about 271000 rows.
        const int k = (i * 7919) % rows;
        // A hundred rows share one first value, and the third climbs in steps of 3 from 2: k = 250
        // gives "B0002" and "0152".
        db.run(QStringLiteral("insert into TB_OCR values (?, ?, ?, ?, ?)"),
               {QStringLiteral("B%1").arg(k / 100, 4, 10, QLatin1Char('0')), separatorText(k),
                QStringLiteral("%1").arg(k % 100 * 3 + 2, 4, 10, QLatin1Char('0')), QStringLiteral("0.9%1").arg(k % 10),
                QStringLiteral("0.98%1").arg(k % 10)});
    }
    db.commit();
}

// The sorted table as the run reads it, in the matcher's five columns.
struct Columns {
    QStringList f, t, p, mn, av;
};

// A null cell becomes an empty string instead of being skipped, so the five lists stay equally
// long and one index means the same row in each.
Columns sortedColumns() {
    const sqlitedb::Result table = IndexSheet::RunThread::sql_excel();
    Columns c;
    for (const auto& r : table.rows) {
        c.f << r[0].value_or(QString());
        c.t << r[1].value_or(QString());
        c.p << r[2].value_or(QString());
        c.mn << r[3].value_or(QString());
        c.av << r[4].value_or(QString());
    }
    return c;
}

workbook::TextTable directTable(const Columns& c) {
    workbook::TextTable out;
    out.headings = matchvault::headings();
    for (int r = 0; r < c.f.size(); ++r) {
        QStringList row{c.f[r], c.t[r], c.p[r], c.mn[r], c.av[r]};
        // Five read columns, ten blanks and the text once more make the 16 columns of a row.
        for (int k = 0; k < 10; ++k)
            row << QString();
        row << c.t[r];
        out.rows << row;
    }
    return out;
}

// One build through the page, from the click to the last text shown.
double pageBuild(IndexSheet::OcrTable& page) {
    // The click must leave thread1 set, as the loop reads it at once. An ended thread is not
    // enough: the button must be enabled again too, and events have to be processed here for the
    // page to get that far. The last processEvents delivers what is still queued, within the
    // measured time.
    QElapsedTimer t;
    t.start();
    page.SaveBtn->click();
    while (!(page.thread1->isFinished() && page.SaveBtn->isEnabled()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int catalogueSize = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int repeats = 9;
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QDir().mkpath(QStringLiteral("out"));
    makeTable(rows);

    auto host = std::make_shared<plinth::LocalHost>(1000, QStringLiteral("svc"), work.filePath("usage.txt"));
    Entry entry;
    entry.setHostServices(host);
    auto* main = new pagekit::MainWinSignals(&entry);
    auto* page = new IndexSheet::OcrTable(main, host->issueToken());
    page->tablePathEdit->setText(work.filePath("out"));
    const Columns columns = sortedColumns();
    const QString alone = work.filePath("out/alone.xlsx");

    std::vector<double> direct, write, matched, matchWrite;
    for (int k = 0; k < repeats; ++k) {
        direct.push_back(pageBuild(*page));
        QElapsedTimer t;
        t.start();
        workbook::writeTable(alone, directTable(columns));
        write.push_back(t.nsecsElapsed() / 1e6);
    }
    QStringList catalogue;
    for (int i = 0; i < catalogueSize; ++i)
        catalogue << QStringLiteral("%1-%2%3(明细%4)").arg(i / 40 + 1).arg(i % 40 + 1).arg(separatorText(i).section(' ', 1)).arg(i);
    for (int k = 0; k < repeats; ++k) {
        page->setDraftTable(catalogue);
        matched.push_back(pageBuild(*page));
        QElapsedTimer t;
        t.start();
        const matchvault::Table m =
            matchvault::loadDictiloc(columns.f, columns.t, columns.p, columns.mn, columns.av, catalogue, 500,
                                     QStringLiteral("result.xlsx"));
        workbook::TextTable out;
        out.headings = m.columns;
        out.rows = QVector<QStringList>(m.rows.begin(), m.rows.end());
        workbook::writeTable(alone, out);
        matchWrite.push_back(t.nsecsElapsed() / 1e6);
    }
    delete page;
    std::fprintf(stderr,
                 "rows %d, catalogue %d (median of %d)\n"
                 "build through the page            %9.1f ms\n"
                 "writeTable of the 16 columns      %9.1f ms   ratio %.2f\n"
                 "build through the page, catalogue %9.1f ms\n"
                 "loadDictiloc + writeTable         %9.1f ms   ratio %.2f\n",
                 rows, catalogueSize, repeats, median(direct), median(write), median(direct) / median(write),
                 median(matched), median(matchWrite), median(matched) / median(matchWrite));
    return 0;
}
