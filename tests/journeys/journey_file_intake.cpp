// Files coming in: from an empty library, "+" opens the import menu, its Files… row the file
// dialog, where a PDF and a notebook package with its book (packed with zip) are chosen together.
// Both books join the library under their names and the package's notebook is imported, but the
// chosen PDF is not opened (two files came). Then a second start of the program with another PDF
// hands it to the running one, which opens it in the reader. After a kill the store holds all three
// books, their copies are byte for byte the files that came in, and the library's grid shows the
// three books.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kField = QStringLiteral("Field Notes");
const QString kOther = QStringLiteral("Other Book");
const QColor kFieldCover(40, 150, 90);
const QColor kOtherCover(150, 40, 120);
const QString kSampleNotebook = QStringLiteral("6B1D0F52-5A3E-4C7A-9E0B-5A4D2C1E0F01");

QString md5sum(const QString &path)
{
    QProcess run;
    run.start(QStringLiteral("md5sum"), { path });
    run.waitForFinished(30000);
    return QString::fromUtf8(run.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

} // namespace

TEST(Journey, BooksAndAPackageComeInFromTheImportMenuAndASecondStartOpensAnotherBook)
{
    Journey j("file-intake");
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    const QString incoming = j.profile().home() + "/incoming";
    const QString work = j.profile().home() + "/packing";
    ASSERT_TRUE(j.profile().writeFile(incoming + "/Field Notes.pdf",
        vltest::journeyBook({ .title = kField, .pages = 3, .cover = kFieldCover })));
    ASSERT_TRUE(j.profile().writeFile(incoming + "/Other Book.pdf",
        vltest::journeyBook({ .title = kOther, .pages = 3, .cover = kOtherCover })));
    // The package: our sample notebook with its book, packed by zip.
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(QFile::copy(
        VL_SAMPLES_DIR "/RidovezuzeSample1(2017-01-12-22-15-13).vellorances", work + "/Skills.vellorances"));
    ASSERT_TRUE(
        QFile::copy(VL_SAMPLES_DIR "/SamplePDF_NoteTakingSkills.pdf", work + "/Note-Taking Skills.pdf"));
    ASSERT_EQ(QProcess::execute("zip",
                  { "-q", "-j", incoming + "/Skills.vellorapkg", work + "/Skills.vellorances",
                      work + "/Note-Taking Skills.pdf" }),
        0);
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    // 1. + opens the import menu; Files… the file dialog.
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return !x.namedControl(QStringLiteral("Add a Book…")).isEmpty(); },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet()) << "the empty library settles";
    s = j.screen();
    j.click(s.namedControl(QStringLiteral("Add a Book…")).center());
    const QRect files = j.waitForLabel(QStringLiteral("Files…"));
    ASSERT_FALSE(files.isEmpty()) << "the import menu shows: " << j.screen().describe().toStdString();
    ASSERT_TRUE(j.screen().shows("Import from Evernote"));
    j.shot("import-menu");
    j.click(files.center());
    ASSERT_TRUE(j.waitForScreen(vltest::dialogShows, Journey::kWaitMs, &s))
        << "the file dialog opens: " << s.describe().toStdString();
    j.type(incoming);
    j.key("Return");
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("dialog");
    j.type("\"Field Notes.pdf\" \"Skills.vellorapkg\"");
    j.key("Return");

    // Both books join, the notebook is imported; the chosen book is not opened.
    ASSERT_TRUE(j.waitForRows("select file from e_Book order by file", [](const QStringList &r) {
        return r == QStringList { "Field Notes.pdf", "Note-Taking Skills.pdf" };
    })) << j.rows("select file from e_Book").join(';').toStdString();
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote where topicid = '" + kSampleNotebook + "'",
        [](const QStringList &r) { return r.value(0).toInt() == 3; }))
        << "the package's notebook with its notes";
    EXPECT_TRUE(QFile::exists(j.profile().documentsFolder() + "/Skills.vellorances"));
    ASSERT_TRUE(j.waitForQuiet());
    const QRect reader = j.screen().host.adjusted(0, 60, 0, -60);
    EXPECT_LT(vltest::pixelsOf(j.grab(), reader, kFieldCover), 1000) << "the chosen PDF did not open";
    j.shot("imported");

    // 2. A second start hands another PDF to the running program, which opens it.
    QProcess second;
    second.setProcessEnvironment(j.profile().environment());
    second.setWorkingDirectory(j.profile().home());
    second.start(vltest::AppRun::binaryPath(), { incoming + "/Other Book.pdf" });
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(j.waitForShot("other-book", [&](const QImage &shot) {
        return vltest::pixelsOf(shot, reader, kOtherCover) > 100000;
    })) << "the handed-over book opens in the reader";

    // 3. A kill: the records and the copies are on disk.
    j.kill();
    EXPECT_EQ(j.rows("select file from e_Book order by file"),
        (QStringList { "Field Notes.pdf", "Note-Taking Skills.pdf", "Other Book.pdf" }));
    for (const QString &name : { QStringLiteral("Field Notes.pdf"), QStringLiteral("Other Book.pdf") })
        EXPECT_EQ(md5sum(j.profile().documentsFolder() + '/' + name), md5sum(incoming + '/' + name))
            << name.toStdString();
    EXPECT_EQ(md5sum(j.profile().documentsFolder() + "/Note-Taking Skills.pdf"),
        md5sum(work + "/Note-Taking Skills.pdf"));

    // The library's grid shows the three books.
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) {
            return !vltest::booksPaneLabel(x, kField).isEmpty()
                && !vltest::booksPaneLabel(x, kOther).isEmpty();
        },
        60000, &s))
        << s.describe().toStdString();
    const QRect pane = vltest::booksPane(s);
    EXPECT_TRUE(j.waitForShot("grid", [&](const QImage &shot) {
        return vltest::pixelsOf(shot, pane, kFieldCover) > 2000
            && vltest::pixelsOf(shot, pane, kOtherCover) > 2000;
    })) << "both covers show in the grid";
    j.key("ctrl+q");
    EXPECT_TRUE(j.waitForExit(30000));
}
