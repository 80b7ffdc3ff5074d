// Drawing over a page: the reader's pencil and the pen picked on the tool bar, a stroke dragged
// with the mouse across page 2 shows in ink there; Ctrl+Z takes it away; a second stroke and Done
// store the drawing as a note with one page drawing on page 2 whose picture (a PNG that pngcheck
// passes, stored under its own MD5) is in the store. After a SIGKILL the book reopens with the
// stroke in its place and nothing where the undone one was.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A namespace of its own: the journeys compile in unity batches.
namespace drawingjourney {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Drawing Manual");
const QColor kCover(40, 150, 90);
// The tool bar: 44 high along the interface's foot; the tools 50 wide from x 105, the pencil
// fifth; while drawing, the drawing bar's pen second from x 100.
constexpr int kBarHeight = 44;
constexpr int kPencilLeft = 105 + 4 * 50;
constexpr int kPenLeft = 100 + 1 * 50;

QRect toolBar(const Screen &s)
{
    return QRect(s.host.left(), s.host.bottom() + 1 - kBarHeight, s.host.width(), kBarHeight);
}

// Ink: the pen's black, darker than anything a blank page or its page shadow shows.
bool isInk(const QColor &c)
{
    return qGray(c.rgb()) < 90;
}

int inkIn(const QImage &shot, const QRect &area)
{
    int n = 0;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += isInk(shot.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// The band a horizontal drag from `from` to `to` inks (the pen is 3 points wide).
QRect band(const QPoint &from, const QPoint &to)
{
    return QRect(from.x() - 8, from.y() - 8, to.x() - from.x() + 16, 16);
}

// Two horizontal strokes on the page of `lines` (its text lines, top first): below the text when
// the reader shows room there, else in the page's head above it, right of its page number.
struct Places
{
    QPoint from1, to1, from2, to2;
};

Places places(const QVector<QRect> &lines, const QRect &area)
{
    const int left = lines.front().left() + 250, right = left + 300; // clear of the page number
    const bool below = lines.back().bottom() + 180 < area.bottom();
    const int y1 = below ? lines.back().bottom() + 80 : lines.front().top() - 80;
    const int y2 = below ? lines.back().bottom() + 160 : lines.front().top() - 160;
    return { { left, y1 }, { right, y1 }, { left, y2 }, { right, y2 } };
}

QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

TEST(Journey, AStrokeDrawnOverAPageIsUndoneRedrawnStoredAndShownAfterACrash)
{
    Journey j("drawing");
    ASSERT_TRUE(j.addBook(
        "Drawing Manual.pdf", vltest::journeyBook({ .title = kTitle, .pages = 3, .cover = kCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle, kCover)) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    // Page 2, the first page with text, scrolled into view.
    Screen s = j.screen();
    const QRect area = vltest::readerArea(s);
    ASSERT_FALSE(area.isEmpty());
    const QVector<QRect> lines = vltest::scrollToText(j, 4);
    ASSERT_GE(lines.size(), 4) << "the second page's text shows";
    ASSERT_TRUE(j.waitForQuiet());
    const Places at = places(lines, area);

    // The pencil, then the pen on the drawing bar that takes the tool bar's place.
    j.click(QPoint(toolBar(s).left() + kPencilLeft + 25, toolBar(s).top() + 20));
    QRect done;
    ASSERT_TRUE(j.waitForScreen([&](const Screen &now) {
        done = now.label(QStringLiteral("Done"));
        return done.intersects(toolBar(now));
    })) << j.screen().describe().toStdString();
    j.click(QPoint(toolBar(s).left() + kPenLeft + 25, toolBar(s).top() + 20));
    ASSERT_TRUE(j.waitForQuiet());

    // The two places on page 2, where the page is blank.
    const QImage blank = j.shot("pencil");
    QPoint from1 = at.from1, to1 = at.to1, from2 = at.from2, to2 = at.to2;
    ASSERT_EQ(inkIn(blank, band(from1, to1)), 0) << "the page is blank where the strokes go";
    ASSERT_EQ(inkIn(blank, band(from2, to2)), 0);
    const int length = to1.x() - from1.x();

    // A stroke dragged across: ink there.
    j.drag(from1, to1, 30);
    ASSERT_TRUE(
        j.waitForShot("stroke", [&](const QImage &shot) { return inkIn(shot, band(from1, to1)) > length; }))
        << "the stroke shows in ink where it was dragged; the application said: "
        << j.stderrText().right(3000).toStdString();

    // The tool bar's undo takes it back off the page at once, and after Done nothing of it is
    // stored or shown (below).
    j.click(QPoint(toolBar(s).left() + 25, toolBar(s).top() + 20));
    EXPECT_TRUE(j.waitForShot("undone", [&](const QImage &shot) {
        return inkIn(shot, band(from1, to1)) == 0;
    })) << "the undone stroke leaves the page before Done";

    // A second stroke, then Done stores the drawing.
    j.drag(from2, to2, 30);
    ASSERT_TRUE(j.waitForShot(
        "second-stroke", [&](const QImage &shot) { return inkIn(shot, band(from2, to2)) > length; }));
    j.click(done.center());
    ASSERT_TRUE(j.waitForRows(QStringLiteral("select count(*) from e_BookNote where highlights is not null"),
        [](const QStringList &rows) { return rows.value(0).toInt() == 1; }))
        << "the drawing is stored as a note: "
        << j.rows("select noteid, startpage from e_BookNote").join(';').toStdString();
    EXPECT_EQ(j.rows(QStringLiteral("select startpage from e_BookNote")), QStringList { "2" });
    // The drawing's picture: the medium its page drawing names (the note's own picture is another).
    const QString highlights = j.rows(QStringLiteral("select highlights from e_BookNote")).join(QString());
    QString key;
    for (const QString &md5 : j.rows(QStringLiteral("select md5 from e_Media")))
        if (highlights.contains(md5))
            key = md5;
    ASSERT_FALSE(key.isEmpty()) << "the page drawing names a stored picture: " << highlights.toStdString();
    const QByteArray png = QByteArray::fromHex(
        j.rows(QStringLiteral("select hex(data) from e_Media where md5 = '%1'").arg(key))
            .value(0)
            .toLatin1());
    EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Md5).toHex()), key)
        << "stored under its own MD5";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("paint.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();
    int pngExit = -1;
    const QString checked = run(QStringLiteral("pngcheck"), { path }, &pngExit);
    EXPECT_EQ(pngExit, 0) << checked.toStdString();
    EXPECT_EQ(run(QStringLiteral("md5sum"), { path }).section(QLatin1Char(' '), 0, 0), key);
    // The note's page drawings (kept as CBOR): one, on page 2, naming that picture.
    const QString hex = j.rows(QStringLiteral("select hex(highlights) from e_BookNote")).value(0);
    QCborValue items = QCborValue::fromCbor(QByteArray::fromHex(hex.toLatin1()));
    if (items.isTag()) // the self-describing CBOR mark
        items = items.taggedValue();
    ASSERT_TRUE(items.isArray()) << hex.left(200).toStdString();
    ASSERT_EQ(items.toArray().size(), 1) << "one page drawing";
    const QCborMap item = items.toArray().at(0).toMap();
    EXPECT_EQ(item.value(QStringLiteral("paint")).toString(), key);
    EXPECT_EQ(item.value(QStringLiteral("pdf_page")).toInteger(), 2);

    // A crash right after: the book reopens with the stroke in its place.
    j.kill();
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::reopenBook(j, kTitle)) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    // The page may show at another place: the strokes keep theirs to its text.
    const QVector<QRect> again = vltest::scrollToText(j, 4);
    ASSERT_GE(again.size(), 4);
    ASSERT_TRUE(j.waitForQuiet());
    const QPoint shift = again.front().topLeft() - lines.front().topLeft();
    from1 += shift;
    to1 += shift;
    from2 += shift;
    to2 += shift;
    QImage after;
    EXPECT_TRUE(j.waitForShot("reopened-page-2", [&](const QImage &shot) {
        after = shot;
        return inkIn(shot, band(from2, to2)) > length;
    })) << "the stroke is drawn in its place";
    EXPECT_EQ(inkIn(after, band(from1, to1)), 0) << "and nothing where the undone one was";
}

} // namespace drawingjourney
