// The main of every test program: GoogleTest's own, with Qt's runtime folder
// in the build tree when the session names none. Without one, Qt makes a
// folder in the temporary folder at each start and leaves it there; the
// programs a test starts inherit the setting.
#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QByteArray(FOLVANE_TEST_RUNTIME_DIR));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
