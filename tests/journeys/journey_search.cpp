// Searching a word in the contents pane: Ctrl+D opens the book's contents beside the page, the
// search tab shows a search bar, the word typed into it brings a grid of the hits' pictures, each
// with its page's number in a badge and the hit marked yellow, and choosing one opens that page.
// The pictures live in the result file, one after the other: cut at their ends, each is a PNG of
// a hit (checked with `file` and `cmp`).
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Word Atlas");
constexpr int kPages = 8;

// The page badges the grid shows: visible labels that are a page number, top first.
QVector<Screen::Label> pageBadges(const Screen &s, const QRect &panel)
{
    QVector<Screen::Label> badges;
    for (const Screen::Label &label : s.labels) {
        bool number = false;
        const int page = label.text.toInt(&number);
        if (number && page >= 1 && page <= kPages && panel.contains(label.rect.center()))
            badges << label;
    }
    return badges;
}

// The tab control in the panel's bar: on the row through `bar`, the run of tinted pixels about as
// wide as the control (its border and its selected segment), right of the Close button.
QRect tabControl(const QImage &shot, const QRect &bar, int fromX)
{
    const int y = bar.center().y();
    int runStart = -1, lastTinted = -1;
    for (int x = fromX; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.hsvSaturation() <= 60 || c.value() <= 80)
            continue;
        if (runStart < 0 || x - lastTinted > 60) {
            if (runStart >= 0 && lastTinted - runStart >= 150 && lastTinted - runStart <= 210)
                break;
            runStart = x;
        }
        lastTinted = x;
    }
    if (runStart < 0 || lastTinted - runStart < 150 || lastTinted - runStart > 210)
        return {};
    return QRect(runStart, bar.top(), lastTinted - runStart + 1, bar.height());
}

// The pieces of `bytes` that PNG pictures fill one after the other: each ends with its IEND chunk.
QList<QByteArray> pngPieces(const QByteArray &bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    QList<QByteArray> pieces;
    qsizetype at = 0;
    while (at < bytes.size() && bytes.mid(at, 8) == signature) {
        qsizetype pos = at + 8;
        bool ended = false;
        while (pos + 12 <= bytes.size()) {
            const quint32 length = qFromBigEndian<quint32>(bytes.constData() + pos);
            const QByteArray type = bytes.mid(pos + 4, 4);
            pos += 12 + qsizetype(length);
            if (type == "IEND") {
                ended = true;
                break;
            }
        }
        if (!ended || pos > bytes.size())
            break;
        pieces << bytes.mid(at, pos - at);
        at = pos;
    }
    return pieces;
}

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(Journey, TheContentsPaneSearchShowsAGridOfHitsAndOpensTheChosenHitsPage)
{
    Journey j("search");
    vltest::JourneyBookSpec spec { .title = kTitle, .pages = kPages };
    spec.lines[1] = "The lamp burns on page %1 tonight.";
    ASSERT_TRUE(j.addBook("Word Atlas.pdf", vltest::journeyBook(spec)));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    // Ctrl+D: the contents open beside the page, with the tab control in their bar.
    j.key("ctrl+d");
    const QRect close = j.waitForLabel("Close");
    ASSERT_FALSE(close.isEmpty()) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    QRect tabs;
    ASSERT_TRUE(j.waitForShot("contents-open", [&](const QImage &shot) {
        tabs = tabControl(shot, close.adjusted(0, -6, 0, 6), close.right() + 10);
        return !tabs.isEmpty();
    })) << "the tab control shows in the contents' bar";

    // The second tab is the search: its bar asks for a word.
    j.click(QPoint(tabs.left() + tabs.width() * 3 / 8, tabs.center().y()));
    const QRect field = j.waitForLabel("Search");
    ASSERT_FALSE(field.isEmpty()) << j.screen().describe().toStdString();
    j.click(field.center());
    j.type("lamp");

    // A grid of hits, each with its page's number in a badge.
    const Screen s = j.screen();
    const QRect panel(s.host.left(), field.bottom(), s.host.width(), s.host.bottom() - field.bottom());
    Screen results;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return pageBadges(shown, panel).size() >= kPages - 1; }, 30000, &results))
        << results.describe().toStdString();
    const QVector<Screen::Label> badges = pageBadges(results, panel);
    QImage grid;
    EXPECT_TRUE(j.waitForShot("results", [&](const QImage &shot) {
        grid = shot;
        int marked = 0;
        for (const Screen::Label &badge : badges)
            marked += vltest::yellowPixels(shot, QRect(badge.rect.left(), badge.rect.top(), 300, 97)) > 40;
        return marked >= badges.size() - 1 && vltest::tintedPixels(shot, tabs) > 200;
    })) << "each hit's picture shows its word marked, the tab control above";

    // The pictures in the result file: PNGs one after the other, as many as the hits.
    const QString resultFile = j.profile().cacheHome() + "/Vellorance/tmp/Vellorance.searchResult";
    QFile file(resultFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << resultFile.toStdString();
    const QByteArray bytes = file.readAll();
    const QList<QByteArray> pieces = pngPieces(bytes);
    EXPECT_EQ(pieces.size(), badges.size()) << "one picture a hit";
    const QString cutFolder = j.profile().outputPath("thumbnails");
    QDir().mkpath(cutFolder);
    QStringList cutFiles;
    for (int k = 0; k < pieces.size(); ++k) {
        const QString path = QStringLiteral("%1/hit%2.png").arg(cutFolder).arg(k);
        QFile cut(path);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(pieces[k]);
        cut.close();
        cutFiles << path;
        EXPECT_TRUE(run("file", { "-b", path }).startsWith("PNG image data")) << path.toStdString();
        EXPECT_FALSE(QImage(path).isNull());
    }
    // Put back together, the pieces are the file: nothing lies between the pictures.
    const QString joined = cutFolder + "/joined.bin";
    QFile whole(joined);
    ASSERT_TRUE(whole.open(QIODevice::WriteOnly));
    for (const QByteArray &piece : pieces)
        whole.write(piece);
    whole.close();
    int same = -1;
    run("cmp", { joined, resultFile }, &same);
    EXPECT_EQ(same, 0) << "the pictures fill the result file exactly";

    // Choosing the hit of page 5 opens that page.
    const auto five = std::find_if(
        badges.begin(), badges.end(), [](const Screen::Label &badge) { return badge.text == "5"; });
    ASSERT_NE(five, badges.end());
    j.click(five->rect.center() + QPoint(100, 30));
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) {
        for (const Screen::Slider &slider : shown.sliders)
            if (slider.maximum == kPages && qRound(slider.value) == 5)
                return true;
        return false;
    })) << "the page slider stands at page 5";
    // Beside the contents, the reader shows the page's text.
    const QRect reader = vltest::readerArea(results);
    const QRect page(field.right() + 20, reader.top(), reader.right() - field.right() - 20, reader.height());
    EXPECT_TRUE(j.waitForShot("hit-opened", [&](const QImage &shot) {
        return vltest::darkPixels(shot, page) > 300
            && vltest::pixelsOf(shot, page, vltest::JourneyBookSpec().cover) == 0;
    })) << "page 5 shows";
}
