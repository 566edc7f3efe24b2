#pragma once
// One task: one PDF searched page by page into its own picture folder.
#include "colourtest.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace sheetsift {

// The file name of a path (its last component).
QString fileNameOf(const QString& path);
// The per-PDF folder name: the file name without its last four characters,
// white space trimmed at both ends.
QString pdfStem(const QString& fileName);
// The name before its last dot; a name without a dot, or with dots only at
// its start, whole.
QString entryStem(const QString& name);
// "0001.jpg" for index 0; at least four digits.
QString pictureName(int pageIndex);
// The page after which a folder's pictures resume: the largest whole-number
// stem above 0 among its entries, else 0. Throws on a stem that is no whole
// number.
int64_t resumePoint(const QStringList& entryNames);
// The resume point of a per-PDF folder whose highest stem is `highest`
// (at most the page count): a last picture that is not a whole JPEG (a
// killed run) is removed and its page counts as not done. Throws when it
// cannot be removed.
int64_t resumePointOf(const QString& folder, int64_t highest);

// Processes one PDF (the program's task). Prints t1..t6 and appends to the
// two logs; any failure propagates to the caller, and a per-PDF folder the
// task made and left empty is removed first. `src_pdf_path` is the source
// tree, which a reset never touches.
void get_pdf_color_page(const Renderer& renderer, const QString& file_path, const QString& save_pic_path,
                        const QString& log_name, const QString& error_name, int64_t COLOR_THRESHHOLD,
                        const QString& src_pdf_path);

// The task as a worker runs it: a failure is reported (trace on the error
// stream, its line on the output and in the error log) instead of
// propagating. False when the task failed.
bool runTaskReported(const QString& file_path, const QString& save_pic_path, const QString& log_name,
                     const QString& error_name, int64_t COLOR_THRESHHOLD, const QString& src_pdf_path);

// The line of a failed task, printed and appended to the error log.
void reportTaskFailure(const QString& file_path, const QString& error_name, const QString& errorText);

}  // namespace sheetsift
