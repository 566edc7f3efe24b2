// The page offscreen in four states: idle with restored fields, a refused
// start, a finished run of the separator finder, a run in which a PDF failed. The pictures go to $FOLVANE_SHOTS_DIR when set.
#include "pagefixture.h"

#include "formkit.h"
#include "pdfkit.h"
#include "runThread.h"
#include "prefstore.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>

TEST_F(PageTest, Screens) {
    formkit::useDesignFont();
    const QString folder = qEnvironmentVariableIsSet("FOLVANE_SHOTS_DIR") ? qEnvironmentVariable("FOLVANE_SHOTS_DIR")
                                                                         : path("shots");
    QDir().mkpath(folder);
    const auto shoot = [&](const QString& name) {
        const QString file = folder + "/" + name + ".png";
        ASSERT_TRUE(page().grab().save(file, "PNG")) << file;
        EXPECT_EQ(QImage(file).size(), QSize(860, 703));
    };

    namespace pk = sheetsift::pdfkit;
    mkdir("src");
    pk::save(path("src/a.pdf"), {pk::filledPage(595, 842, 220, 40, 40)});
    mkdir("pics");
    prefstore::InsertDb({"getGe", path("src"), path("pics"), "3", "7"});
    shoot("DividerHunt-idle-restored");

    page().OldPdfPathEdit->setText(path("missing"));
    start();
    shoot("DividerHunt-refused");

    // The finished run is a real one.
    page().sheetsiftPath = DividerHunt::defaultSheetsiftPath();
    page().OldPdfPathEdit->setText(path("src"));
    start();
    shoot("DividerHunt-finished");

    touch("src/bad.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog");
    start();
    shoot("DividerHunt-pdf-failed");
}
