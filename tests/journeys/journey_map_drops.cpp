// The mind map takes what the pointer brings: a highlight made in a book shows as a root node of
// the notebook's map (View > Mind Map, Ctrl+7); dragged to an empty place it floats under the
// pointer and stays where it is let go, its place stored as the note's map position, which a kill
// right after keeps. On the next start the node is dragged again, and the stored position moves
// the way the pointer did. Then, with nothing selected, a text file is dragged from another
// program (a file manager's stand-in) onto the node: the node shows selected while the file is
// over it, and the note gets the file's text as a comment, drawn in the node and kept through a
// kill right after the drop.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/NotebookSteps.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

using vltest::describeRect;
using vltest::Journey;
using vltest::mapArea;
using vltest::Screen;
using vltest::yellowBox;

namespace {

const QString kTitle = QStringLiteral("Crane Country");
const QString kFileText = QStringLiteral("Cranes gather by the river at dusk");

// Pixels of `area` in a clear blue (the frame of a selected node), every other pixel.
int bluePixels(const QImage &shot, const QRect &area)
{
    int count = 0;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); y += 2)
        for (int x = a.left(); x <= a.right(); x += 2) {
            const QRgb p = shot.pixel(x, y);
            count += qBlue(p) > 180 && qRed(p) < 120 && qBlue(p) - qGreen(p) > 40;
        }
    return count;
}

// A stored map position "x,y" (the rest of the text, a node size, left out).
std::optional<QPointF> storedPlace(const QString &mindpos)
{
    const QStringList xy = mindpos.section(QStringLiteral(";;;"), 0, 0).split(',');
    bool okX = false, okY = false;
    const double x = xy.value(0).toDouble(&okX), y = xy.value(1).toDouble(&okY);
    if (xy.size() != 2 || !okX || !okY)
        return std::nullopt;
    return QPointF(x, y);
}

// Shows the map of the open notebook and answers its area and the yellow node on it.
bool showMap(Journey &j, QRect *area, QRect *node, bool clickSegment)
{
    Screen s;
    if (!j.waitForScreen([](const Screen &shown) { return shown.shows("Outline") && shown.shows("Both"); },
            Journey::kWaitMs, &s)) {
        ADD_FAILURE() << "the notebook pane: " << s.describe().toStdString();
        return false;
    }
    if (clickSegment) {
        if (!j.waitForQuiet())
            return false;
        j.click(s.label("Mind Map").center());
    }
    *area = mapArea(s);
    // The map draws its tiles a while after it shows: the node is read once the picture rests.
    const bool shown = j.waitForShot("map", [&](const QImage &shot) {
        *node = yellowBox(shot, *area);
        return node->width() > 100 && node->height() > 100;
    });
    return shown && j.waitForQuiet()
        && vltest::waitForSteadyShot(
            j, "map", 2, [&](const QImage &shot) { return yellowBox(shot, *area); }, node,
            [](const QRect &box) { return box.width() > 100 && box.height() > 100; });
}

// A node's own colours: its yellow frame and the pale yellow of its text field.
bool isNodeColour(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return r > 200 && g > 180 && r - b > 20;
}

int nodePixels(const QImage &shot, const QRect &area)
{
    int count = 0;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); y += 2)
        for (int x = a.left(); x <= a.right(); x += 2)
            count += isNodeColour(shot.pixel(x, y));
    return count;
}

// Drags the yellow node by `by` as a person does: pressing on it, moving until its copy floats
// under the pointer and its place shows mostly empty, letting go. A press the busy application
// did not take as a lift is let go and tried again. Answers whether the node floated (or, seen
// too late, was moved).
bool dragNode(Journey &j, const QRect &node, const QPoint &by, const QString &shotName)
{
    const QPoint from = node.center();
    const QPoint to = from + by;
    const int atRest = nodePixels(j.grab(), node);
    const auto floats = [&](const QImage &shot) {
        const QRect atPointer(to - QPoint(20, 20), QSize(40, 40));
        return nodePixels(shot, atPointer) > 200 && nodePixels(shot, node) < atRest * 3 / 4;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) {
            j.release();
            if (!j.waitForQuiet())
                return false;
            // A lift the shots missed has put the node down where the pointer was: it moved
            // once, and must not be dragged a second time.
            if (nodePixels(j.grab(), node) < atRest * 3 / 4)
                return true;
        }
        j.dragTo(from, to);
        if (j.waitForShot(shotName, floats, attempt == 0 ? 10000 : Journey::kWaitMs)) {
            j.release();
            return true;
        }
    }
    j.release();
    return false;
}

QString xdotoolRun(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForFinished(20000))
        return QStringLiteral("xdotool did not end");
    return tool.exitCode() == 0 ? QString() : QString::fromUtf8(tool.readAllStandardError());
}

// The other program: a small window at `place` that drags `file` when pressed.
class OutsideSource
{
public:
    ~OutsideSource()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool start(const QRect &place, const QString &file)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        m_process.start(VL_DRAG_PEER,
            { QString::number(place.x()), QString::number(place.y()), QString::number(place.width()),
                QString::number(place.height()), QStringLiteral("--source"), QStringLiteral("--file"),
                file });
        return m_process.waitForStarted() && waitForOutput(QStringLiteral("ready"));
    }
    bool waitForOutput(const QString &part, int ms = Journey::kWaitMs)
    {
        QDeadlineTimer deadline(ms);
        while (!output().contains(part)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }

private:
    QProcess m_process;
    QString m_output;
};

} // namespace

TEST(Journey, AMapNodeMovesWhereItIsDroppedAndTakesATextFileFromAnotherProgram)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString textFile = files.filePath(QStringLiteral("cranes.txt"));
    {
        QFile out(textFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kFileText.toUtf8() + '\n');
    }

    Journey j("map-drops");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();
    const QString noteid = j.rows("select noteid from e_BookNote").value(0);
    ASSERT_FALSE(noteid.isEmpty());
    const QString placeQuery = "select coalesce(mindpos, '') from e_BookNote where noteid = '" + noteid + "'";

    // View > Mind Map: the note's node, a root, in its yellow.
    j.key("ctrl+7");
    QRect area, node;
    ASSERT_TRUE(showMap(j, &area, &node, false)) << "the map shows the note's node";
    EXPECT_FALSE(storedPlace(j.rows(placeQuery).value(0))) << "a new note's node has no place of its own yet";

    // Dragged down and to the right into the empty map, away from the pane's float label at its
    // top, the node floats under the pointer; let go, it stays there.
    const QPoint firstMove(240, 160);
    ASSERT_TRUE(area.contains(node.center() + firstMove)) << describeRect(area) << " " << describeRect(node);
    ASSERT_TRUE(dragNode(j, node, firstMove, "moving")) << "the node floats under the pointer";
    ASSERT_TRUE(
        j.waitForRows(placeQuery, [](const QStringList &r) { return storedPlace(r.value(0)).has_value(); }))
        << "the moved root's place is stored: " << j.rows(placeQuery).join(' ').toStdString();
    const QString firstPlace = j.rows(placeQuery).value(0);
    QRect moved;
    EXPECT_TRUE(j.waitForShot("moved",
        [&](const QImage &shot) {
            moved = yellowBox(shot, area);
            return moved.width() > 100 && moved.left() > node.left() + firstMove.x() / 2
                && moved.top() > node.top() + firstMove.y() / 2;
        }))
        << "the node shows where it was let go: " << describeRect(moved) << " was " << describeRect(node);
    j.kill();
    EXPECT_EQ(j.rows(placeQuery).value(0), firstPlace) << "the place survives a kill right after the move";

    // On the next start the map shows the node at its place; dragged up and left it moves again,
    // and its stored place moves the same way, in the same proportion.
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::clickCover(j, kTitle)) << j.screen().describe().toStdString();
    // The shelf's grid opens the book at its document: Ctrl+7 shows the map again.
    ASSERT_FALSE(j.waitForLabel(QStringLiteral("Table of Contents")).isEmpty())
        << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+7");
    ASSERT_TRUE(showMap(j, &area, &node, true)) << "the map shows the node again";
    const QPoint secondMove(-240, -160);
    ASSERT_TRUE(area.adjusted(0, 60, 0, 0).contains(node.center() + secondMove))
        << describeRect(area) << " " << describeRect(node);
    ASSERT_TRUE(dragNode(j, node, secondMove, "moving-again")) << "the node floats under the pointer";
    ASSERT_TRUE(j.waitForRows(placeQuery, [&](const QStringList &r) { return r.value(0) != firstPlace; }));
    const std::optional<QPointF> before = storedPlace(firstPlace);
    const std::optional<QPointF> after = storedPlace(j.rows(placeQuery).value(0));
    ASSERT_TRUE(before && after) << j.rows(placeQuery).join(' ').toStdString();
    const QPointF storedMove = *after - *before;
    std::printf("stored move %.1f,%.1f for a pointer move of %d,%d over a node %dx%d on screen\n",
        storedMove.x(), storedMove.y(), secondMove.x(), secondMove.y(), node.width(), node.height());
    EXPECT_LT(storedMove.x(), 0);
    EXPECT_LT(storedMove.y(), 0);
    // One zoom for both axes: the stored move is the pointer's, scaled.
    EXPECT_NEAR(storedMove.x() / storedMove.y(), double(secondMove.x()) / secondMove.y(), 0.25)
        << "stored " << storedMove.x() << "," << storedMove.y();
    ASSERT_TRUE(j.waitForShot("moved-again",
        [&](const QImage &shot) {
            moved = yellowBox(shot, area);
            return moved.width() > 100 && moved.right() < node.right() + secondMove.x() / 2
                && moved.bottom() < node.bottom() + secondMove.y() / 2;
        }))
        << describeRect(moved) << " was " << describeRect(node);
    node = moved;
    ASSERT_TRUE(j.waitForQuiet());

    // Another program shows a small green window in the empty part of the map (away from the
    // node) and drags the text file when pressed there.
    const QRect sourcePlace(area.right() - 200, area.bottom() - 160, 140, 100);
    ASSERT_FALSE(sourcePlace.intersects(node.adjusted(-80, -80, 80, 80)))
        << describeRect(sourcePlace) << " " << describeRect(node);
    // A click on the empty map leaves no node selected.
    j.click(QPoint(area.right() - 120, area.top() + 120));
    ASSERT_TRUE(j.waitForShot("unselected", [&](const QImage &shot) {
        return bluePixels(shot, node.adjusted(-16, -16, 16, 16)) < 10;
    })) << "the moved node is no longer selected";
    ASSERT_TRUE(j.waitForQuiet());
    OutsideSource source;
    ASSERT_TRUE(source.start(sourcePlace, textFile)) << source.output().toStdString();
    // The press, then moves at a hand's pace so both programs follow the drag, onto the node.
    const QPoint from = sourcePlace.center();
    const QPoint onto = node.center();
    QStringList args { "mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3",
        "mousedown", "1", "sleep", "0.3" };
    const int steps = 15;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (onto - from) * i / steps;
        args << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep"
             << "0.08";
    }
    const QString pressed = xdotoolRun(args);
    ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    // Over the node the map takes the file: the node shows selected (its blue frame).
    EXPECT_TRUE(j.waitForShot("file-over-node", [&](const QImage &shot) {
        return bluePixels(shot, node.adjusted(-16, -16, 16, 16)) > 40;
    })) << "the node shows as the drop's receiver";
    j.release();
    EXPECT_TRUE(source.waitForOutput(QStringLiteral("dragged action=%1").arg(int(Qt::CopyAction))))
        << "the drag ends in a copy: " << source.output().toStdString();
    const QString textQuery = "select count(*) from e_BookNote where noteid = '" + noteid
        + "' and notes_text like '%" + kFileText + "%'";
    ASSERT_TRUE(j.waitForRows(textQuery, [](const QStringList &r) { return r == QStringList { "1" }; }))
        << "the note gets the file's text: "
        << j.rows("select coalesce(notes_text, '') from e_BookNote").join(" / ").toStdString();
    EXPECT_TRUE(j.waitForShot("file-dropped", [&](const QImage &shot) {
        // The node grows by the comment's lines, drawn in it.
        const QRect grown = yellowBox(shot, area);
        return grown.height() > node.height() + 40
            && vltest::darkPixels(shot,
                   QRect(grown.left(), node.bottom() - 20, grown.width(), grown.bottom() - node.bottom()))
            > 200;
    })) << "the node shows the file's text";
    j.kill();
    EXPECT_EQ(j.rows(textQuery), QStringList { "1" }) << "the comment survives a kill right after the drop";
    EXPECT_EQ(j.rows("select count(*) from e_BookNote"), QStringList { "1" })
        << "no note was made for the file";
    EXPECT_EQ(j.rows("pragma integrity_check"), QStringList { "ok" });
}
