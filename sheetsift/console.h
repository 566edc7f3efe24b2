#pragma once
// Standard output shared by the main process and its workers: each line is
// built whole and written with one write, so lines of different processes
// never tear.
#include <QString>

namespace sheetsift {

// Writes text + line end in the system code page; throws common::Failure
// when standard output refuses it.
void printLine(const QString& text);

}  // namespace sheetsift
