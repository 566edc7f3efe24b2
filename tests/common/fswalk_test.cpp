// The one folder walk: listing order, files before sub-folders, links to
// folders never entered, unlistable folders skipped, an early stop.
#include "fswalk.h"
#include "modulepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/stat.h>

using common::FolderListing;

// ASSERT_TRUE needs a function returning void, and its return leaves only this helper: the calling
// test goes on after a failure.
static void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Keeps a copy of each listing in the order of the visits; returning true lets the walk run to its
// end.
static std::vector<FolderListing> walkAll(const QString& root) {
    std::vector<FolderListing> out;
    common::walkTree(root, [&](const FolderListing& l) {
        out.push_back(l);
        return true;
    });
    return out;
}

TEST(ListingOrder, UpperCasedCodePointsThenCodePoints) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"a", "B", true},      // case does not decide first
        {"B", "a", false},
        {"A", "a", true},      // then code points: upper before lower
        {"a_", "aB", false},   // '_' (0x5F) sorts after 'B' (0x42) upper-cased
        {"10", "9", true},     // no number sense
        {"z", "货币", true},
        {"0005", "0005", false},
    };
    // Equal names must give false, as sorting with this comparison requires.
    for (const Case& c : cases)
        EXPECT_EQ(common::listingLess(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.less) << c.a << " " << c.b;
}

TEST(WalkTree, FilesFirstThenSubFoldersInListingOrder) {
    QTemporaryDir tmp;
    const QString root = tmp.path();
    QDir(root).mkpath("b/inner");
    QDir(root).mkpath("A");
    QDir(root).mkpath("empty");
    touch(root + "/z.pdf");
    touch(root + "/a.PDF");
    touch(root + "/A/x.pdf");
    touch(root + "/b/inner/y.pdf");
    touch(root + "/b/货币.pdf");

    const auto walked = walkAll(root);
    // Stops the test here if the count is off, since the lines below index up to 4.
    ASSERT_EQ(walked.size(), 5u);
    EXPECT_EQ(walked[0].folder, root);
    // Files and sub-folders are bare names, while the folder itself is a full path.
    EXPECT_EQ(walked[0].files, (QStringList{"a.PDF", "z.pdf"}));
    EXPECT_EQ(walked[0].folders, (QStringList{"A", "b", "empty"}));
    EXPECT_EQ(walked[1].folder, root + "/A");
    EXPECT_EQ(walked[2].folder, root + "/b");
    EXPECT_EQ(walked[2].files, QStringList{QString::fromUtf8("货币.pdf")});
    // The walk goes depth first: everything below "b" comes before its sibling "empty".
    EXPECT_EQ(walked[3].folder, root + "/b/inner");
    EXPECT_EQ(walked[4].folder, root + "/empty");
    // A folder without any entries still gets its visit.
    EXPECT_TRUE(walked[4].files.isEmpty());
}

TEST(WalkTree, LinksToFoldersAreNotEnteredAndUnlistableFoldersAreSkipped) {
    // The link's target lies in a tree of its own, so the walk could reach it only through the
    // link.
    QTemporaryDir tmp, outside;
    const QString root = tmp.path();
    touch(outside.path() + "/secret.pdf");
    QDir(root).mkpath("locked");
    touch(root + "/locked/hidden.pdf");
    ASSERT_EQ(symlink(outside.path().toUtf8().constData(), (root + "/link").toUtf8().constData()), 0);
    touch(root + "/real.pdf");
    ASSERT_EQ(symlink((root + "/real.pdf").toUtf8().constData(), (root + "/filelink.pdf").toUtf8().constData()), 0);
    chmod((root + "/locked").toUtf8().constData(), 0);
    const bool root_user = geteuid() == 0;  // root lists every folder

    const auto walked = walkAll(root);
    // Rights are given back before the checks, so the temporary folder can be removed even when
    // one of them fails.
    chmod((root + "/locked").toUtf8().constData(), 0755);
    EXPECT_EQ(walked[0].files, (QStringList{"filelink.pdf", "real.pdf"}));
    // The locked folder is still named by its parent although it gets no visit of its own; the
    // link to a folder is not named at all.
    EXPECT_EQ(walked[0].folders, QStringList{"locked"});
    for (const auto& l : walked)
        EXPECT_FALSE(l.folder.endsWith("/link"));
    if (!root_user) {
        EXPECT_EQ(walked.size(), 1u);
    }

    // A root that does not exist gives no visit and no exception.
    EXPECT_TRUE(walkAll(root + "/missing").empty());
}

TEST(WalkTree, TheVisitorEndsTheWalk) {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("a/b");
    QDir(tmp.path()).mkpath("c");
    int visits = 0;
    common::walkTree(tmp.path(), [&](const FolderListing& l) {
        ++visits;
        return !l.folder.endsWith("/a");
    });
    // The root and "a" are visited; false at "a" ends the whole walk, not just that branch, so
    // neither "a/b" nor "c" follows. A full walk would make 4 visits.
    EXPECT_EQ(visits, 2);
}

TEST(ModulePath, NamesTheLibraryThatHoldsTheAddress) {
    // The address of a function from the common library stands for any address inside it; the
    // result must be that library's file, not the test program's.
    const QString lib = common::modulePathOf(reinterpret_cast<const void*>(&common::walkTree));
    EXPECT_TRUE(QFileInfo(lib).isAbsolute());
    EXPECT_TRUE(QFileInfo(lib).fileName().contains("common")) << lib.toStdString();
    EXPECT_EQ(common::moduleFolderOf(reinterpret_cast<const void*>(&common::walkTree)), QFileInfo(lib).absolutePath());
}

TEST(ModulePath, TheInstallationRootEndsBeforeTheFirstTemporary) {
    // The path is cut at the first "temporary", matched by case and even inside a longer name, so
    // "/opt/mytemporaryfiles/lib.so" gives "/opt/my". Without a match the whole path comes back.
    // Dots are resolved first: "/opt/x/../temporary/./lib.so" becomes "/opt/temporary/lib.so" and
    // then "/opt/".
    struct Case {
        const char* module;
        const char* root;
    } cases[] = {
        {"/opt/plug/temporary/Helmstead/libHelmstead.so", "/opt/plug/"},
        {"/opt/a/temporary/b/temporary/lib.so", "/opt/a/"},
        {"/opt/mytemporaryfiles/lib.so", "/opt/my"},
        {"/opt/Temporary/lib.so", "/opt/Temporary/lib.so"},
        {"/opt/plug/lib.so", "/opt/plug/lib.so"},
        {"/opt/x/../temporary/./lib.so", "/opt/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::installationRoot(QString::fromUtf8(c.module)), QDir::toNativeSeparators(c.root)) << c.module;
    // A relative path is taken from the working folder.
    EXPECT_EQ(common::installationRoot("lib.so"), QDir::toNativeSeparators(QDir::current().filePath("lib.so")));
}
