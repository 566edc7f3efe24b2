/*
 * Pins the exact output of the shared text, number, path, time and file helpers, mostly by
 * comparing each result with a literal written out by hand. Many cases sit right at a boundary, so
 * a small change of rule in a helper shows up as one failing row. The tests share no state; those
 * that touch the disk work in a temporary folder of their own. One time test starts this same
 * program again under another system locale, and a static initializer answers in that child before
 * main is reached.
 */
#include "failure.h"
#include "jsontext.h"
#include "numtext.h"
#include "osfile.h"
#include "pathjoin.h"
#include "pytext.h"
#include "textfile.h"
#include "timetext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace common;

// Reads up to the first NUL, since only a pointer is passed; a text containing NUL has to be built
// from QChar values instead.
static QString u(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(FloatText, MatchesReprForm) {
    // The rows sit on both sides of each switch between notations: 0.0001 stays plain while 1e-05
    // takes an exponent, and 9999999999999998.0 stays plain while 1e16 becomes "1e+16". Whole
    // values keep ".0", exponents have at least two digits, and negative zero keeps its sign.
    const struct { double v; const char* text; } cases[] = {
        {97.0, "97.0"}, {0.0, "0.0"}, {-0.0, "-0.0"}, {0.0001, "0.0001"}, {1e-05, "1e-05"},
        {1e16, "1e+16"}, {1e15, "1000000000000000.0"}, {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"},
        {123.456, "123.456"}, {1.5e-7, "1.5e-07"}, {2.5e100, "2.5e+100"}, {-42.5, "-42.5"},
        {9999999999999998.0, "9999999999999998.0"}, {1.2345e16, "1.2345e+16"},
        {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatText(c.v), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(floatText(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(floatText(std::nan("")), "nan");
    // The value does not fit in 32 bits, so a narrowing on the way would show.
    EXPECT_EQ(intText(-9000000000LL), "-9000000000");
}

TEST(AsciiJson, EscapesAndSeparators) {
    // The ordered type keeps keys as inserted, and the expected text relies on that order.
    nlohmann::ordered_json j;
    j["FilePath"] = "D:/底稿\\a\"b";
    j[u("切分层级").toStdString()] = 3;
    j["f"] = 97.0;
    j["list"] = {1, "x\n\t\r\b\f", nullptr, true};
    j["emoji"] = "\xF0\x9F\x98\x80";
    j["ctl"] = std::string("\x01\x7f", 2);
    EXPECT_EQ(asciiJson(j),
              u(R"({"FilePath": "D:/\u5e95\u7a3f\\a\"b", "\u5207\u5206\u5c42\u7ea7": 3, "f": 97.0, )"
                R"("list": [1, "x\n\t\r\b\f", null, true], "emoji": "\ud83d\ude00", "ctl": "\u0001\u007f"})"));
    // A leading U+FEFF is a character like any other, in keys and values.
    const nlohmann::ordered_json bom = {{"\xEF\xBB\xBFk", "\xEF\xBB\xBFv"}};
    EXPECT_EQ(asciiJson(bom), u(R"({"\ufeffk": "\ufeffv"})"));
    // Unlike asciiJson, the indented form leaves characters outside ASCII as they are.
    EXPECT_EQ(indentedJson(bom, 2), u("{\n  \"\xEF\xBB\xBFk\": \"\xEF\xBB\xBFv\"\n}"));
    EXPECT_EQ(asciiJson(nlohmann::ordered_json::object()), "{}");
    EXPECT_EQ(asciiJson(nlohmann::ordered_json::array()), "[]");
}

TEST(ReprText, QuotesEscapesAndUnprintables) {
    // Single quotes are the default. Double quotes are used when the text holds a single quote but
    // no double one; with both present, single quotes return and the inner single quote is
    // escaped. Literals such as "\x80" "a" are split because a hex escape would otherwise swallow
    // the following letter as another digit.
    const struct { QString in; QString out; } cases[] = {
        {u("abc.pdf"), u("'abc.pdf'")},
        {u("it's"), u("\"it's\"")},
        {u("a'b\"c"), u("'a\\'b\"c'")},
        {u("C:\\x\\y.pdf"), u("'C:\\\\x\\\\y.pdf'")},
        {u("\xE3\x80\x80" "a"), u("'\\u3000a'")},
        {u("\xC2\xA0"), u("'\\xa0'")},
        {u("底稿 1.pdf"), u("'底稿 1.pdf'")},
        {u("t\tn\nr\r"), u("'t\\tn\\nr\\r'")},
        {QString(QChar(0x1F)) + QChar(0x7F), u("'\\x1f\\x7f'")},
        {u("\xF3\xA0\x80\x81"), u("'\\U000e0001'")},
        {u("\xF0\x9F\x98\x80"), u("'\xF0\x9F\x98\x80'")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reprText(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(reprList({u("a.pdf"), u("b'.pdf")}), u("['a.pdf', \"b'.pdf\"]"));
    EXPECT_EQ(reprList({}), u("[]"));
}

TEST(Strip, UnicodeWhiteSpace) {
    // U+3000, the no-break space and the control characters 0x1c and 0x1f all count as white space
    // here; parseInt is stricter about the last two.
    EXPECT_EQ(strip(u("\xE3\x80\x80 \t底稿\xC2\xA0\x1c\x1f\n")), u("底稿"));
    EXPECT_EQ(strip(u("\xE2\x80\x8B" "x")), u("\xE2\x80\x8B" "x"));  // zero-width space is not white space
    EXPECT_EQ(lstrip(u("  a  ")), u("a  "));
    EXPECT_EQ(rstrip(u("  a  ")), u("  a"));
    EXPECT_EQ(strip(u(" \r\n ")), QString());
    EXPECT_EQ(cpLength(u("a\xF0\x9F\x98\x80" "b")), 3);
    // The count is in characters and the ending is not looked at: "0006.jpg.bak" loses ".bak", and
    // a text shorter than the count becomes empty.
    EXPECT_EQ(dropLast(u("0012.jpg"), 4), u("0012"));
    EXPECT_EQ(dropLast(u("0006.jpg.bak"), 4), u("0006.jpg"));
    EXPECT_EQ(dropLast(u("\xE5\x9B\xBE\xF0\x9F\x98\x80.jpg"), 4), u("\xE5\x9B\xBE\xF0\x9F\x98\x80"));
    EXPECT_EQ(dropLast(u("a\xF0\x9F\x98\x80" "bcd"), 4), u("a"));  // the pair is one character
    EXPECT_EQ(dropLast(u(".jpg"), 4), QString());
    EXPECT_EQ(dropLast(u("jpg"), 4), QString());
    // U+FF61 is below U+1F600 as a code point, but the emoji's first UTF-16 unit is 0xD83D, which
    // is below 0xFF61. Comparing unit by unit would therefore reverse the result.
    EXPECT_LT(cpCompare(u("\xEF\xBD\xA1"), u("\xF0\x9F\x98\x80")), 0);  // UTF-16 order would say otherwise
    EXPECT_GT(cpCompare(u("ab"), u("a")), 0);
    EXPECT_EQ(cpCompare(u("ab"), u("ab")), 0);
    // Lone surrogates count as themselves, a pair as its code point.
    const QString lone(QChar(0xD83D)), pair = u("\xF0\x9F\x98\x80");
    EXPECT_LT(cpCompare(lone, pair), 0);
    EXPECT_LT(cpCompare(lone + QChar('a'), pair), 0);
    EXPECT_GT(cpCompare(QString(QChar(0xDE00)), lone), 0);
    EXPECT_LT(cpCompare(QString(), u("a")), 0);
    // A null string and an empty one compare equal.
    EXPECT_EQ(cpCompare(QString(), QString("")), 0);
    // A difference after an equal high surrogate: the pair against the lone one.
    EXPECT_GT(cpCompare(u("a") + pair, u("a") + lone + QChar(0xE000)), 0);
    EXPECT_LT(cpCompare(u("a") + lone + QChar(0xE000), u("a") + pair), 0);
    EXPECT_LT(cpCompare(u("a") + QChar(0xFFFF), u("a") + pair), 0);  // UTF-16 order would say otherwise
    EXPECT_LT(cpCompare(u("a") + lone, u("a") + pair), 0);
}

TEST(ParseInt, IntRules) {
    // An empty optional means the text is no integer or does not fit in 64 bits, which keeps
    // failure apart from a parsed zero. Digits of different scripts may be mixed in one number, as
    // in the row giving 31.
    const struct { QString in; std::optional<int64_t> out; } cases[] = {
        {u("0005"), 5}, {u(" -12 "), -12}, {u("+7"), 7}, {u("\xEF\xBC\x93\xEF\xBC\x92"), 32},  // full-width
        {u("\xD9\xA3"), 3},  // Arabic-Indic three
        {u("\xE3\x80\x80" "8\n"), 8}, {u("9223372036854775807"), INT64_MAX},
        {u("-9223372036854775808"), INT64_MIN}, {u("9223372036854775808"), std::nullopt},
        {u(""), std::nullopt}, {u("-"), std::nullopt}, {u("1.0"), std::nullopt}, {u("1 2"), std::nullopt},
        {u("0x10"), std::nullopt}, {u("\xE2\x91\xA0"), std::nullopt},  // circled one is no decimal digit
        {u("abc"), std::nullopt}, {u("+-1"), std::nullopt},
        {u("1_000"), 1000}, {u(" -1_0 "), -10}, {u("\xD9\xA3_\xEF\xBC\x91"), 31},  // "_" between digits
        {u("1__0"), std::nullopt}, {u("_1"), std::nullopt}, {u("1_"), std::nullopt}, {u("-_1"), std::nullopt},
        {u("\x1c" "5"), std::nullopt}, {u("5\x1f"), std::nullopt},  // white space to strip(), not to int()
        {u("5\xC2\x85"), 5}, {u("\v5\f"), 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseInt(c.in), c.out) << c.in.toStdString();
}

TEST(JoinPath, SeparatorRules) {
    const QString s = pathSeparator();
    // A separator is added only if the first part does not already end in one; a slash or a
    // backslash both count, on every platform, and neither is converted. An empty first part adds
    // nothing.
    EXPECT_EQ(joinPath("a", "b"), "a" + s + "b");
    EXPECT_EQ(joinPath("a/", "b"), "a/b");
    EXPECT_EQ(joinPath("a\\", "b"), "a\\b");
    EXPECT_EQ(joinPath("", "b"), "b");
    EXPECT_EQ(joinPath("a", "b", "c.pdf"), "a" + s + "b" + s + "c.pdf");
    // backslashed converts on every platform, whereas shownPath below does so only on Windows.
    EXPECT_EQ(backslashed("D:/a/b"), "D:\\a\\b");
#ifdef Q_OS_WIN
    EXPECT_EQ(joinPath("D:", "x"), "D:x");
    EXPECT_EQ(shownPath("D:/a"), "D:\\a");
#else
    EXPECT_EQ(joinPath("D:", "x"), "D:/x");
    EXPECT_EQ(shownPath("/a/b"), "/a/b");
#endif
}

TEST(TimeText, ThreeForms) {
    // Single-digit fields show that each is padded to two digits. The log form differs from the
    // record form by a second space before the time.
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(fileStamp(t), "2026_03_04_05_06_07");
    EXPECT_EQ(recordStamp(t), "2026-03-04 05:06:07");
    EXPECT_EQ(logStamp(t), "2026-03-04  05:06:07");
}

// The child half of SystemLocaleChangesNoStamp: started with
// FOLVANE_LOCALE_CHILD naming the system locale in force, the program
// checks the stamps and ends before any test runs, so that the half is no
// test of its own. Prints "stamps in ASCII digits" or what is wrong.
static int stampsUnderTheSystemLocale(const QByteArray& wanted) {
    const QDateTime t(QDate(2026, 12, 26), QTime(5, 6, 7));
    QStringList wrong;
    // Without this check, a locale that failed to load would leave plain ASCII digits everywhere
    // and the stamps would pass without proving anything.
    if (QLocale::system().name() != QString::fromLatin1(wanted))
        wrong << u("system locale ") + QLocale::system().name();
    // The locale is in force: Qt's own formatting gives native digits.
    if (QLocale::system().toString(t, QStringLiteral("yyyy")) == u("2026"))
        wrong << u("the locale gives ASCII digits itself");
    const struct { QString got; const char* wanted; } stamps[] = {
        {fileStamp(t), "2026_12_26_05_06_07"},
        {recordStamp(t), "2026-12-26 05:06:07"},
        {logStamp(t), "2026-12-26  05:06:07"},
    };
    for (const auto& s : stamps)
        if (s.got != u(s.wanted))
            wrong << s.got;
    // All complaints are gathered first and printed on one line, so the parent sees every wrong
    // stamp at once; the return value becomes the child's exit code.
    const QByteArray said = wrong.isEmpty() ? QByteArray("stamps in ASCII digits") : wrong.join(u("; ")).toUtf8();
    std::fputs((said + "\n").constData(), stdout);
    std::fflush(stdout);
    return wrong.isEmpty() ? 0 : 1;
}

// Only the side effect of the initializer matters; the constant itself is false whenever it gets a
// value. It runs before main, so the code it calls must not depend on globals of other source
// files, whose initializers may not have run yet.
[[maybe_unused]] static const bool kLocaleChild = [] {
    const QByteArray wanted = qgetenv("FOLVANE_LOCALE_CHILD");
    // In an ordinary run the variable is unset, qgetenv gives an empty array and the program
    // carries on to its tests.
    if (!wanted.isEmpty())
        std::exit(stampsUnderTheSystemLocale(wanted));
    return false;
}();

TEST(TimeText, SystemLocaleChangesNoStamp) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the locale is chosen by environment variables on Unix only";
#else
    // The locale is generated into a folder of the test's own (LOCPATH), so
    // neither root nor an installed ar_EG locale is needed.
    QTemporaryDir locales;
    QProcess localedef;
    localedef.start(u("localedef"), {u("-i"), u("ar_EG"), u("-f"), u("UTF-8"), locales.filePath(u("ar_EG.UTF-8"))});
    // Exit code 1 from localedef means warnings with the locale still written, so it is accepted
    // as long as the folder exists. Anything worse skips the test instead of failing it, as the
    // tool may simply not be installed.
    if (!localedef.waitForFinished(120000) || localedef.exitStatus() != QProcess::NormalExit
        || localedef.exitCode() > 1 || !QFileInfo(locales.filePath(u("ar_EG.UTF-8"))).isDir())
        GTEST_SKIP() << "cannot generate the ar_EG.UTF-8 locale (localedef and the locales package are needed): "
                     << localedef.readAllStandardError().toStdString();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The temporary folder must outlive the child, which loads the locale from here.
    env.insert(u("LOCPATH"), locales.path());
    // LC_ALL overrides LANG and the other LC_ variables, so the surrounding environment cannot
    // change the outcome.
    env.insert(u("LC_ALL"), u("ar_EG.UTF-8"));
    // No encoding suffix here: the child compares this with QLocale's name, which is "ar_EG"
    // without ".UTF-8".
    env.insert(u("FOLVANE_LOCALE_CHILD"), u("ar_EG"));
    child.setProcessEnvironment(env);
    // Anything the child writes to its error output joins the text compared below, so a stray
    // warning fails the test too.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // No test is to run in the child: it ends before them.
    child.start(u("/proc/self/exe"), {u("--gtest_filter=-*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exact comparison also proves that the child took the early exit: had it reached the test
    // runner, the runner's own output would appear here, even with exit code 0.
    EXPECT_EQ(out.trimmed(), u("stamps in ASCII digits")) << out.toStdString();
#endif
}

TEST(TextFile, AppendsWithCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    // The first call creates the file and the second adds to it.
    appendText(path, u("第一行\n"));
    appendText(path, u("second\n"));
    QFile f(path);
    // Opened without QIODevice::Text, so the carriage returns reach the comparison.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xE7\xAC\xAC\xE4\xB8\x80\xE8\xA1\x8C\r\nsecond\r\n"));
    try {
        // The parent folder does not exist, and appendText is expected to throw rather than create
        // it.
        appendText(dir.filePath("missing/x.txt"), "x");
        ADD_FAILURE() << "no failure";
    } catch (const Failure& e) {
        EXPECT_EQ(e.text(), "[Errno 2] No such file or directory: '" + dir.filePath("missing/x.txt") + "'");
    }
    writeText(path, "new\n");
    // f has been open since before writeText. Seeing the new bytes through it means that the same
    // file was rewritten in place; on Unix, a replacement by renaming would leave f reading the
    // old content.
    ASSERT_TRUE(f.seek(0));
    EXPECT_EQ(f.readAll(), QByteArray("new\r\n"));

    // Decoding keeps a leading U+FEFF and whatever follows a NUL.
    const QByteArray odd("\xEF\xBB\xBF" "a\0b", 6);
    const QString kept = QString(QChar(0xFEFF)) + "a" + QChar(0) + "b";
    // Six bytes become four characters. The size is passed along because the NUL would end the
    // text early.
    EXPECT_EQ(utf8Text(odd.constData(), odd.size()), kept);
#ifndef Q_OS_WIN
    EXPECT_EQ(decodeLocal(odd), kept);
#endif
}

TEST(ErrorEntry, FourAndThreeLines) {
    EXPECT_EQ(errorEntry("2026_01_02_03_04_05", u("坏了"), "x.cpp", 12),
              u("[Error]2026_01_02_03_04_05\n[报错内容]坏了\n[报错源文件位置]x.cpp\n[报错源码行数]12\n"));
    try {
        // The thrown exception carries its own source position, so errorFile and errorLine must
        // ignore the fallbacks "other" and 0. The file is given without its folder.
        FOLVANE_FAIL(u("失败"));
    } catch (const std::exception& e) {
        EXPECT_EQ(errorText(e), u("失败"));
        EXPECT_EQ(errorFile(e, "other"), "common_test.cpp");
        EXPECT_GT(errorLine(e, 0), 0);
    }
    // An ordinary exception has no position, so the caller's fallback is returned.
    const std::runtime_error plain("plain");
    EXPECT_EQ(errorText(plain), "plain");
    EXPECT_EQ(errorFile(plain, "fallback.cpp"), "fallback.cpp");
}

TEST(OsFile, ErrorTextsAndWholeReads) {
    // The path is quoted as in ReprText: its apostrophe brings double quotes, and each backslash
    // is doubled.
    EXPECT_EQ(osErrorText(2, QString::fromUtf8("D:\\底稿\\it's.pdf")),
              QString::fromUtf8("[Errno 2] No such file or directory: \"D:\\\\底稿\\\\it's.pdf\""));
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8("底稿.bin"));
    // The size and the NUL in the middle would expose a read that stops after one block or treats
    // the data as a C string.
    QByteArray big(200000, 'x');
    big[123456] = '\0';
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(big);
    f.close();
    EXPECT_EQ(readFileBytes(path), big);
    EXPECT_THROW(readFileBytes(dir.filePath("none")), Failure);
}

TEST(OsFile, MakeFoldersMakesParentsAndNamesWhatStandsInTheWay) {
    QTemporaryDir dir;
    const QString deep = dir.filePath(QString::fromUtf8("a/底稿/c"));
    makeFolders(deep);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    makeFolders(deep);  // already there
    QFile f(dir.filePath("file"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    try {
        // The error must name the existing file that blocks the way, not the folder asked for.
        makeFolders(dir.filePath("file/sub"));
        ADD_FAILURE() << "a file stands in the way";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.text().startsWith("[Errno 17] ")) << e.text().toStdString();
        EXPECT_TRUE(e.text().endsWith("/file'")) << e.text().toStdString();
    }
}

TEST(Utf8Check, FirstBadByte) {
    // `at` is the index where the first malformed sequence starts, not the byte that reveals it:
    // in e5 ba 41 the third byte is wrong, yet the answer is 0. Well-formed input, including empty
    // input, gives -1.
    struct Case {
        QByteArray bytes;
        qint64 at;
    } cases[] = {
        {"", -1},
        {"plain", -1},
        {QByteArray::fromHex("e5ba95e7a8bf"), -1},          // 底稿
        {QByteArray::fromHex("efbbbf7b7d"), -1},            // a BOM is well-formed
        {QByteArray::fromHex("f09f9880"), -1},              // U+1F600
        {QByteArray::fromHex("7bff7d"), 1},                 // stray byte
        {QByteArray::fromHex("41c0af"), 1},                 // overlong '/'
        {QByteArray::fromHex("41eda080"), 1},               // a surrogate
        {QByteArray::fromHex("f4908080"), 0},               // above U+10FFFF
        {QByteArray::fromHex("41e5ba"), 1},                 // cut short
        {QByteArray::fromHex("e5ba41"), 0},                 // bad continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(invalidUtf8At(c.bytes.constData(), c.bytes.size()), c.at) << c.bytes.toHex().toStdString();
}
