// A new user's first start: two manuals in the documents folder and nothing else. The sample books
// and notebooks join them, once. The prompts of
// a first start come once each, in order (the successor offer, then the user guide), each answered
// with the mouse and each drawn whole over the library page; after the last one the library shows
// both books by their covers and titles, with nothing left over it; a second start shows no prompt.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kSuccessorTitle = QStringLiteral("Vellorance 3 is now available");
const QString kGuideTitle = QStringLiteral("User Guide");
const QStringList kGuideRows = { "Import a book and open it", "Make highlights and take notes in the margin",
    "Edit a note as a flashcard", "Organize in an outline and a mind map", "Review with flashcards" };
const QString kGarden = QStringLiteral("Garden Manual");
const QString kKitchen = QStringLiteral("Kitchen Manual");

// The library page: the shelf's content panel, where the book grid shows.
QRect libraryPage(const Screen &s)
{
    return vltest::booksPane(s);
}

// Both books in the shelf's grid.
bool showsBothCovers(const Screen &s)
{
    return !vltest::gridCover(s, kGarden).isEmpty() && !vltest::gridCover(s, kKitchen).isEmpty();
}

// Mean lightness (0-255) of an area of a shot.
int meanLightness(const QImage &shot, const QRect &area)
{
    qint64 sum = 0;
    qint64 n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            sum += QColor(shot.pixel(x, y)).lightness();
            ++n;
        }
    return n ? int(sum / n) : 0;
}

} // namespace

TEST(Journey, FirstStartShowsEachPromptOnceThenTheLibrary)
{
    Journey j("first-start");
    ASSERT_TRUE(j.profile().withSamplesToInstall());
    ASSERT_TRUE(j.addBook("Garden Manual.pdf",
        vltest::journeyBook({ .title = kGarden, .pages = 6, .cover = QColor(30, 120, 200) })));
    ASSERT_TRUE(j.addBook("Kitchen Manual.pdf",
        vltest::journeyBook({ .title = kKitchen, .pages = 6, .cover = QColor(200, 60, 30) })));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    // 1. The successor offer comes first, alone.
    Screen s;
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.shows(kSuccessorTitle); }, 30000, &s))
        << s.describe().toStdString();
    EXPECT_FALSE(s.shows(kGuideTitle)) << "one prompt at a time";
    j.shot("successor-offer");
    const QRect notNow = s.label("Not Now");
    ASSERT_FALSE(notNow.isEmpty()) << s.describe().toStdString();
    j.click(notNow.center());

    // 2. Then the user guide, drawn whole over the library page: every row's text shows, also
    //    the part over the page, and the page beside it is no longer dimmed.
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.shows(kGuideTitle) && !shown.shows(kSuccessorTitle); }, 20000,
        &s))
        << s.describe().toStdString();
    const QRect page = libraryPage(s);
    ASSERT_FALSE(page.isEmpty()) << "the library page shows: " << s.describe().toStdString();
    int guideLeft = page.right();
    for (const QString &row : kGuideRows) {
        ASSERT_TRUE(s.shows(row)) << row.toStdString();
        guideLeft = qMin(guideLeft, s.label(row).left());
    }
    ASSERT_LT(guideLeft, page.right()) << "the guide lies partly over the library page";
    // The screen catches up with what the application shows (a loaded machine paints late).
    // Beside the guide: the shelf's column under its tag rows, blank when nothing dims it.
    const QRect besideGuide(
        s.host.left() + 10, page.top() + 200, page.left() - s.host.left() - 30, page.height() / 2);
    QStringList hidden;
    int lightness = 0;
    EXPECT_TRUE(j.waitForShot(
        "user-guide",
        [&](const QImage &guide) {
            hidden.clear();
            for (const QString &row : kGuideRows) {
                if (vltest::tintedPixels(guide, s.label(row).intersected(page)) <= 20)
                    hidden << row;
            }
            lightness = meanLightness(guide, besideGuide);
            return hidden.isEmpty() && lightness > 235;
        },
        20000))
        << "rows hidden under the library page: " << hidden.join(", ").toStdString()
        << "; lightness of the page beside the guide " << lightness << " (dimmed when low)";

    // 3. Closing the guide leaves the library: both books by cover and title, nothing over them.
    j.click(s.label("Close").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return showsBothCovers(shown) && !shown.shows(kGuideTitle); }, 30000, &s))
        << s.describe().toStdString();
    EXPECT_FALSE(s.shows(kSuccessorTitle)) << "each prompt came once";
    const QRect centre(s.host.center() - QPoint(60, 60), QSize(120, 120));
    ASSERT_TRUE(j.waitForShot(
        "library",
        [&](const QImage &shot) {
            return vltest::tintedPixels(shot, vltest::gridCover(s, kGarden))
                > vltest::gridCover(s, kGarden).width() * 20
                && vltest::tintedPixels(shot, vltest::gridCover(s, kKitchen))
                > vltest::gridCover(s, kKitchen).width() * 20
                && vltest::darkPixels(shot, centre) < 200;
        },
        30000))
        << "both covers show, with no progress display left over the library (covers at "
        << vltest::describeRect(vltest::gridCover(s, kGarden)) << " and "
        << vltest::describeRect(vltest::gridCover(s, kKitchen)) << ")";

    // The samples came with the first start: both books beside the manuals, both notebooks.
    const QString sampleNotebooks
        = "select title from e_Topic where title like 'RidovezuzeSample%' order by title";
    EXPECT_TRUE(j.waitForRows(sampleNotebooks, [](const QStringList &r) {
        return r == QStringList { "RidovezuzeSample1", "RidovezuzeSample2" };
    })) << j.rows(sampleNotebooks).join(';').toStdString();
    const QString books = "select file from e_Book order by file";
    const QStringList withSamples { "Garden Manual.pdf", "Kitchen Manual.pdf",
        "SampleEPUB_Instapaper-ReadLater.epub", "SamplePDF_NoteTakingSkills.pdf" };
    EXPECT_TRUE(j.waitForRows(books, [&](const QStringList &r) { return r == withSamples; }))
        << j.rows(books).join(';').toStdString();

    // 4. The answers are kept: a second start shows the library and no prompt.
    j.key("ctrl+q");
    ASSERT_TRUE(j.waitForExit(30000));
    EXPECT_EQ(j.exitCode(), 0) << j.stderrText().toStdString();
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(j.waitForScreen(showsBothCovers, 60000, &s)) << s.describe().toStdString();
    QStringList prompts;
    for (const QJsonObject &line : j.trace()) {
        if (line.value("name").toString().startsWith("prompt:"))
            prompts << line.value("name").toString();
    }
    EXPECT_EQ(prompts, QStringList()) << "no prompt is decided on the second start";
    EXPECT_FALSE(s.shows(kSuccessorTitle));
    EXPECT_FALSE(s.shows(kGuideTitle));
    EXPECT_EQ(j.rows(books), withSamples) << "the second start adds no sample";
    EXPECT_EQ(j.rows(sampleNotebooks).size(), 2);
    j.shot("second-start");
    j.key("ctrl+q");
    EXPECT_TRUE(j.waitForExit(30000));
}

namespace {

const QString kStoreAlertTitle = QStringLiteral("Failed to initialize the application's saved data");

// A folder no one may write in, root included: tests run as root, for whom the mode bits stop
// nothing, so the folder is made immutable (chattr +i), which the kernel enforces for every user.
// Made writable again when this goes, so the test home can be removed.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString &path)
        : m_path(path)
    {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        m_immutable = QProcess::execute("chattr", { "+i", path }) == 0;
    }
    ~UnwritableFolder()
    {
        if (m_immutable)
            QProcess::execute("chattr", { "-i", m_path });
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Whether a file really cannot be made in it (by this process, whoever runs it).
    bool refusesWrites() const
    {
        QFile probe(m_path + "/probe");
        const bool made = probe.open(QIODevice::WriteOnly);
        if (made)
            probe.remove();
        return !made;
    }

private:
    QString m_path;
    bool m_immutable = false;
};

} // namespace

// A start on a data folder that cannot be written: the store cannot be opened, and the person is
// told so once, in an alert that says which file and why, however often the launch asks for the
// store; stderr says it in one line. After OK the application goes on with an empty library.
TEST(Journey, AStartOnAnUnwritableDataFolderSaysSoOnce)
{
    Journey j("unwritable-store");
    ASSERT_TRUE(j.addBook("Garden Manual.pdf", vltest::journeyBook({ .title = kGarden, .pages = 3 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    const UnwritableFolder data(j.profile().dataFolder());
    ASSERT_TRUE(data.refusesWrites()) << "the data folder must refuse writes (chattr +i needs root's "
                                         "CAP_LINUX_IMMUTABLE and ext4, xfs or btrfs)";
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    Screen s;
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.shows(kStoreAlertTitle); }, 30000, &s))
        << s.describe().toStdString();
    const auto why = s.labelsContaining("cannot be written");
    ASSERT_FALSE(why.isEmpty()) << "the alert says what failed: " << s.describe().toStdString();
    EXPECT_TRUE(why.first().text.contains("Vellorances.sqlite")) << why.first().text.toStdString();
    j.shot("unwritable-store-alert");
    j.click(s.label("OK").center());

    // The launch goes on and asks the store again and again: no second alert.
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return !shown.shows(kStoreAlertTitle); }));
    ASSERT_TRUE(j.waitForQuiet(3000, 30000));
    s = j.screen();
    EXPECT_FALSE(s.shows(kStoreAlertTitle)) << s.describe().toStdString();
    EXPECT_EQ(j.traceCount("alert:" + kStoreAlertTitle), 1);
    EXPECT_EQ(j.stderrText().count(kStoreAlertTitle), 1) << j.stderrText().toStdString();
    j.shot("unwritable-store-after");
    EXPECT_TRUE(j.isRunning());
    j.kill();
    EXPECT_FALSE(QFile::exists(j.profile().dataFolder() + "/Vellorances.sqlite"));
}
