#pragma once
// The recognition request function and its pieces. It stands in for the
// cloud recognition client: ours recognises offline and answers in the cloud
// service's reply shape and error texts, so the whole chain runs on one
// machine. The setting READOUT_CLIENT picks the engine: "ppocr" (default,
// the PaddleOCR PP-OCRv4 Chinese models run by ONNX Runtime), "tesseract"
// (languages chi_sim+eng) or "scripted" (a scripted variant for tests).
#include <QRect>
#include <QString>

#include <vector>

namespace readout_client {

// Recognises the picture with the margins top, bottom, left, right (0..4:
// that many tenths of the picture are cut from each edge; values outside are
// held to 0..4). Safe to call from several threads at once: the PP-OCRv4
// models are loaded once per process and shared, each thread keeps its own
// Tesseract engine between calls. Returns one of:
// - the reply as JSON text: {"TextDetections": [{"DetectedText": text,
//   "Confidence": 0..100}, ...], "Language": "zh", "RequestId": id}, one
//   element per text line, top to bottom (a row's lines left to right);
// - the cloud client's error text, "[TencentCloudSDKException] code:<code>
//   message:<message> requestId:<id>": FailedOperation.ImageNoText /
//   照片中未检测到文本 when no text is found, FailedOperation.ImageDecodeFailed /
//   图片解码失败 when the file cannot be read as a picture, InternalError when
//   the engine cannot start or fails (the reason in the message; for the
//   PP-OCRv4 route also on standard error, once per reason);
// - the empty text (scripted variant only) when there is no result.
// The service token is never printed or logged.
QString readout_client_baidu_nopos(const QString& picturePath, const QString& serviceToken, int top, int bottom,
                                   int left, int right);

// How many chi_sim+eng engines were started in this process so far (one per
// thread that recognised; a thread also starts a chi_sim one when a line
// reads as Latin letters, to read it again as Chinese).
int enginesStarted();

enum class Engine { Ppocr, Tesseract };

// The offline recognition itself with this engine, whatever the setting
// says (the model folder and the detector's size still come from it).
QString recogniseOffline(const QString& picturePath, int top, int bottom, int left, int right, Engine engine);

// The part of a width x height picture left after the margins.
QRect marginRect(int width, int height, int top, int bottom, int left, int right);

// Removes the blanks the engines put between Chinese characters: white space
// between two CJK characters, and between a CJK character and a digit or
// "-", goes; blanks between Latin words stay; the ends are stripped.
QString removeCjkBlanks(const QString& text);

// "[TencentCloudSDKException] code:<code> message:<message> requestId:<new id>"
QString cloudErrorText(const QString& code, const QString& message);

// The scripted variant: picture → reply, delay or throw. A picture is looked
// up by its full path, then its file name, then "*"; unknown pictures get
// the empty text. The table is filled in code (setReply, setThrow,
// loadScript) or, when nothing was put in it in code, from the JSON file of
// the setting READOUT_SCRIPT, read at the first scripted call (a file that
// cannot be used makes every call throw common::Failure):
//   {"0001.jpg": {"reply": "<text>" or {...}, "delay_ms": 100},
//    "0002.jpg": {"throw": "<text>"}, "*": {"reply": ""}}
namespace scripted {

struct Call {
    QString picturePath;
    QString serviceToken;
    int top, bottom, left, right;
};

void setReply(const QString& picture, const QString& reply, int delayMs = 0);
// The request throws common::Failure with this text.
void setThrow(const QString& picture, const QString& text, int delayMs = 0);
// Replaces the table with the script file's entries; throws common::Failure
// when the file cannot be read or is not such a JSON object.
void loadScript(const QString& path);
// Empties the table and the call log (the script file is read again at the
// next call).
void clear();
std::vector<Call> calls();

// The scripted answer itself.
QString answer(const QString& picturePath, const QString& serviceToken, int top, int bottom, int left,
               int right);

}  // namespace scripted

}  // namespace readout_client
