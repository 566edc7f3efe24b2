/*
 * Turns a corpus's truth data into what a run should yield, and reads back what it did yield, so
 * that a test compares plain lists and maps. Expected volumes, scripted replies and settings come
 * from the separators and paths; page marks and checksums come from the written files. Page
 * numbers start at 1 throughout, and a page mark has the form "file.pdf#page" on both sides, which
 * is what lets volumesAtLevel1 be compared with pageSources.
 */
#include "chaincheck.h"

#include "failure.h"
#include "fsutil.h"
#include "fswalk.h"
#include "jsontext.h"
#include "osfile.h"
#include "pdftext_shim.h"
#include "settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace chaincheck {

namespace {

// `user` must be the QStringList that pageTexts passes. The int argument is ignored, so the list's
// order is simply the order of the calls.
void collect(void* user, int, const char* utf8) { static_cast<QStringList*>(user)->push_back(QString::fromUtf8(utf8)); }

}  // namespace

QStringList pageTexts(const QString& pdf) {
    QStringList texts;
    char err[PT_ERR_LEN] = {0};
    if (pt_page_texts(pdf.toUtf8().constData(), collect, &texts, err) != 0)
        FOLVANE_FAIL(pdf + ": " + QString::fromUtf8(err));
    return texts;
}

QStringList pageSources(const QString& pdf) {
    // The name part takes only ASCII letters, digits and underscores. A source called "a-b.pdf"
    // would be read back as "b.pdf#3" and no longer equal the mark volumesAtLevel1 builds from the
    // full file name.
    static const QRegularExpression mark(QStringLiteral("[A-Za-z0-9_]+\\.pdf#\\d+"));
    QStringList out;
    for (const QString& t : pageTexts(pdf)) {
        const auto m = mark.match(t);
        // The placeholder keeps one entry per page, so a page without a mark doesn't shift those
        // after it.
        out << (m.hasMatch() ? m.captured(0) : QStringLiteral("?"));
    }
    return out;
}

// Cuts the last four characters whatever they are, so the path must end in an extension such as
// ".pdf". Only "/" counts as a folder separator; without one, lastIndexOf gives -1 and the whole
// string is the name.
QString stemOf(const QString& pdfPath) {
    const QString name = pdfPath.mid(pdfPath.lastIndexOf('/') + 1);
    return name.left(name.size() - 4).trimmed();
}

QString pictureName(int page) { return QStringLiteral("%1.jpg").arg(page, 4, 10, QChar('0')); }

std::vector<Volume> volumesAtLevel1(const sc::Corpus& corpus) {
    std::vector<Volume> out;
    for (const sc::PdfTruth& pdf : corpus.pdfs) {
        const QString file = pdf.path.mid(pdf.path.lastIndexOf('/') + 1);
        // Indexed directly by page number, so slot 0 stays unused and there is one spare slot past
        // the last page.
        std::vector<bool> separator(size_t(pdf.pages) + 2, false);
        for (const sc::Separator& s : pdf.separators)
            separator[size_t(s.page)] = true;
        for (size_t k = 0; k < pdf.separators.size(); ++k) {
            const sc::Separator& top = pdf.separators[k];
            if (top.level != 1)
                continue;
            // `next` stops at the following level 1 separator or at the end of the list; the
            // entries between k and next belong to this volume. This relies on the separators
            // being in page order.
            size_t next = k + 1;
            while (next < pdf.separators.size() && pdf.separators[next].level != 1)
                ++next;
            const int last = next < pdf.separators.size() ? pdf.separators[next].page - 1 : pdf.pages;
            Volume v;
            v.source = stemOf(pdf.path);
            v.name = top.heading.section(' ', 0, 0) + "  " + top.heading.section(' ', 1);
            for (int p = top.page; p <= last; ++p)
                if (!separator[size_t(p)])
                    v.pages << QStringLiteral("%1#%2").arg(file).arg(p);
            // An entry points at the first kept page after its separator.
            for (size_t e = k + 1; e < next; ++e) {
                const sc::Separator& s = pdf.separators[e];
                // Counts the kept pages from the volume's start up to this separator. With the top
                // separator on page 1, a level 2 one on page 4 and a level 3 one on page 5, pages
                // 2 and 3 are kept before both, so both entries point at "@3", with depths 0 and
                // 1.
                int before = 0;
                for (int p = top.page; p < s.page; ++p)
                    before += separator[size_t(p)] ? 0 : 1;
                const QString title = s.heading.section(' ', 0, 0) + "  " + s.heading.section(' ', 1);
                v.outline << QStringLiteral("%1 %2 @%3").arg(s.level - 2).arg(title).arg(before + 1);
            }
            out.push_back(v);
        }
    }
    return out;
}

QByteArray replyOf(const sc::Separator& separator, int serial) {
    nlohmann::ordered_json reply = {
        {"TextDetections", nlohmann::ordered_json::array({{{"DetectedText", separator.heading.toStdString()},
                                                           {"Confidence", 99},
                                                           {"Polygon", nlohmann::ordered_json::array()}}})},
        {"Language", "zh"},
        {"RequestId", QStringLiteral("e2e-%1").arg(serial).toStdString()}};
    return common::indentedJson(reply, 2).toUtf8();
}

void writeReadoutScript(const sc::Corpus& corpus, const QString& pictureFolder, const QString& scriptPath) {
    nlohmann::ordered_json script = nlohmann::ordered_json::object();
    int serial = 0;
    for (const sc::PdfTruth& pdf : corpus.pdfs)
        for (const sc::Separator& s : pdf.separators) {
            // The key has to match the picture's path as a whole, so it uses the same stem and
            // picture name helpers and the platform's own separators.
            const QString picture = QDir(pictureFolder).filePath(stemOf(pdf.path) + "/" + pictureName(s.page));
            script[QDir::toNativeSeparators(picture).toStdString()] = {
                {"reply", QString::fromUtf8(replyOf(s, ++serial)).toStdString()}};
        }
    script["*"] = {{"reply", ""}};
    sheetsift::writeWholeFile(scriptPath, common::indentedJson(script, 2).toUtf8());
}

void useChainSettings(const QString& iniPath, const QString& scriptPath, const QString& usageLog) {
    QByteArray text;
    if (!scriptPath.isEmpty())
        text += "READOUT_CLIENT=scripted\nREADOUT_SCRIPT=\"" + scriptPath.toUtf8() + "\"\n";
    text += "LOCAL_USAGE_LOG=\"" + usageLog.toUtf8() + "\"\n";
    sheetsift::writeWholeFile(iniPath, text);
    settings::useFile(iniPath);
}

void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString& name : source.entryList(QDir::Files | QDir::Hidden))
        QFile::copy(source.filePath(name), QDir(to).filePath(name));
    // Without NoDotAndDotDot the listing would hold "." and the recursion would never end.
    for (const QString& name : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        copyTree(source.filePath(name), QDir(to).filePath(name));
}

TreeSums treeSums(const QString& root) {
    TreeSums sums;
    const QDir base(root);
    common::walkTree(root, [&](const common::FolderListing& folder) {
        for (const QString& name : folder.files) {
            const QString path = QDir(folder.folder).filePath(name);
            // Keys are relative to the root, so copies of one tree in different places give equal
            // maps.
            sums.insert(base.relativeFilePath(path),
                        QCryptographicHash::hash(common::readFileBytes(path), QCryptographicHash::Sha256).toHex());
        }
        return true;
    });
    return sums;
}

}  // namespace chaincheck
