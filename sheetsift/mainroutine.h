#pragma once
// The program's two entries: the main routine (four arguments) and a worker
// (one task, started by the main routine).
#include "workerpool.h"

#include <QString>
#include <QStringList>

namespace sheetsift {

// Every PDF below `folder` (names ending in ".pdf", exactly this case):
// a folder's own files in listing order, then its sub-folders in listing
// order. Paths are `folder` as given joined to the names. A folder that
// cannot be read is skipped.
QStringList findPdfs(const QString& folder);

// The exit status of a run in which a PDF failed or was skipped.
constexpr int kSomePdfsFailedStatus = 3;

// The main routine; `args` are the program's arguments without its name.
// `launcher` null means real worker processes. Returns the exit status: 0,
// also after a failure of the routine itself (it is logged), or
// kSomePdfsFailedStatus.
int runMain(const QStringList& args, Launcher* launcher = nullptr);

// A worker: `args` start with the worker switch.
int runWorker(const QStringList& args);

// The program: a worker when the first argument is the worker switch.
int runProgram(const QStringList& args);

}  // namespace sheetsift
