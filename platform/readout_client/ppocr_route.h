#pragma once
// The PP-OCRv4 route of the offline recognition, inside readout_client: a
// text detector finds the lines, a line recogniser reads each one. Both
// models run in ONNX Runtime, which is loaded when first needed, so that a
// missing runtime only fails this route. One runtime environment and one
// session per model serve every thread; each call runs on its caller's
// thread alone.
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace readout_client::detail {

// One recognised text line.
struct Line {
    QString text;
    int confidence;  // 0..100
};

enum class Outcome { Read, StartFailed, RunFailed };

// The lines of the picture (already cut to its margins), top to bottom, a
// row's lines left to right; no lines when there is no text. StartFailed
// when the runtime or a model in the model folder cannot be used, RunFailed
// when a model fails on the picture; the reason is given either way.
Outcome readWithPpocr(const QImage& picture, std::vector<Line>* lines, QString* reason);

// The folders the models are looked for in, in this order: the setting
// PPOCR_MODEL_FOLDER alone when set, else "models" beside the program, then
// "models" beside this library.
QStringList modelFolders();
// The first of the folders that holds every model file. Throws
// common::Failure naming the file missing in each folder when none does.
QString modelFolderIn(const QStringList& folders);

}  // namespace readout_client::detail
