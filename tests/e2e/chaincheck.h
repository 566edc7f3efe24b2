#pragma once
// What the end-to-end tests and the chain bench check a run against: the
// corpus's truth file, the text layer of written PDFs (which source page each
// page came from), the volumes a split at level 1 must give, the scripted
// recognition replies, and checksums of whole folder trees.
#include "scancorpus.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace chaincheck {

namespace sc = sheetsift::scancorpus;

// The text of every page of a PDF, in order (invisible text included);
// throws common::Failure when the file cannot be read.
QStringList pageTexts(const QString& pdf);
// Each page's source mark ("scan_000.pdf#12"), or "?" for a page without one.
QStringList pageSources(const QString& pdf);

// The trimmed name a PDF's picture folder has: "volume_b/scan_002.pdf" ->
// "scan_002".
QString stemOf(const QString& pdfPath);
// A separator picture's name: 12 -> "0012.jpg".
QString pictureName(int page);

// One volume a split must write.
struct Volume {
    QString source;        // the source PDF's stem
    QString name;          // the file name without ".pdf": "4  实收资本"
    QStringList pages;     // its pages' source marks, in order
    QStringList outline;   // "depth title @page" lines, as pdftestkit::outlineLines gives them
};

// The volumes of a split at level 1 with the separator pages left out: one
// per top-level heading, up to the next one of its PDF; lower headings become
// outline entries nested by index.
std::vector<Volume> volumesAtLevel1(const sc::Corpus& corpus);

// The recognition reply a clean read of a separator gives: one detection
// holding its heading.
QByteArray replyOf(const sc::Separator& separator, int serial);
// Writes a script for the scripted recognition client: every separator
// picture below pictureFolder (by its full path) answers its heading.
void writeReadoutScript(const sc::Corpus& corpus, const QString& pictureFolder, const QString& scriptPath);

// Writes the installation settings of a chain run and makes them the ones
// in use: the scripted recognition client with its script, or (empty
// script) the default offline recogniser; the local host's usage records
// into usageLog.
void useChainSettings(const QString& iniPath, const QString& scriptPath, const QString& usageLog);

// Copies a folder tree (files and sub-folders).
void copyTree(const QString& from, const QString& to);

// Every file below root (relative path, "/"-separated) with the SHA-256 of
// its bytes.
using TreeSums = QMap<QString, QByteArray>;
TreeSums treeSums(const QString& root);

}  // namespace chaincheck
