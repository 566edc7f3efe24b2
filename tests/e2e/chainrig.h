#pragma once
// The end-to-end tests' rig: the small corpus of the build tree, a
// working folder of each test's own with a copy of the sources, the
// installation settings (recognition client, local host) written there,
// every page's boxes answered, and waits on a page's own signals.
#include "chaincheck.h"
#include "chaindrive.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

namespace e2e {

QString u(const char* utf8);

// The small corpus, made at build time in the build tree; read only.
const QString& corpusFolder();
const chaincheck::sc::Corpus& corpus();

using chaincheck::copyTree;
using chaindrive::waitUntil;

// The boxes of the pages a test drives alone, answered (questions Yes, the
// rest OK); every box's "title|text" is kept, in order.
struct Boxes {
    QStringList shown;
};

class ChainTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& rel) const { return work_.filePath(rel); }
    // The settings file: scripted recognition (its script written from the
    // truth file for the picture folder) or the offline recogniser.
    void useSettings(bool scripted);

    QTemporaryDir work_;
    QString oldCwd_;
    std::shared_ptr<Boxes> boxes = std::make_shared<Boxes>();
    QString src, pics, out, moved;  // the user's folders
};

}  // namespace e2e
