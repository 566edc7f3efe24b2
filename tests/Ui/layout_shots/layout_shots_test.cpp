/*
 * Runs the layout_shots program on a temporary folder, without a display, and checks that it exits
 * with 0 and leaves two pictures of the right size for each form.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(LayoutShots, RendersEveryFormAtItsSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcess shots;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  shots.setProcessEnvironment(env);
  shots.start(FOLVANE_BIN_DIR "/layout_shots", {dir.path()});
  ASSERT_TRUE(shots.waitForFinished(60000));
  ASSERT_EQ(shots.exitCode(), 0) << shots.readAllStandardError().toStdString();
  struct Shot {
    const char* form;
    QSize size;
  };
  for (const Shot& s : {Shot{"DividerHuntPic", {860, 703}}, Shot{"OcrParameter", {860, 439}},
                        Shot{"ResultStesh", {860, 270}}, Shot{"OcrTable", {890, 472}},
                        Shot{"BinderCarveForm", {860, 438}}}) {
    for (const QString suffix : {".png", "-all.png"}) {
      // A missing or unreadable file gives a null image of size 0 x 0, so it fails the size check
      // too.
      const QImage image(dir.filePath(s.form + suffix));
      EXPECT_EQ(image.size(), s.size) << s.form << suffix.toStdString();
    }
  }
}

}  // namespace
