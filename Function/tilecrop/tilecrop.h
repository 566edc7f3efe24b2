#pragma once
// The grid preview: a picture redrawn as 10 x 10 cells split by 1-pixel
// black lines, to help the user choose the recognition margins.
#include <QImage>
#include <QString>

namespace tilecrop {

// The preview of a W x H picture: an RGB canvas of (W+9) x (H+9). Raises
// common::Failure when the memory for it cannot be had.
QImage gridPreview(const QImage& source);

// Reads `filepath`, writes its preview to `savePath` in the format the
// extension names (JPEG at quality 95). Raises common::Failure when the
// picture cannot be read or the preview cannot be made or written; the
// picture is encoded before `savePath` is opened, so a path without a
// picture writer leaves a file already there as it was.
void ImageGrid(const QString& filepath, const QString& savePath);

}  // namespace tilecrop
