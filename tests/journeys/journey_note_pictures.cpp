// A notebook's drawings paged in the picture viewer: two pictures added to a note's comments from
// picture files (Edit > Add Picture, the file typed into the open panel) show in the outline and
// the card editor; a click on the first in the card editor and its menu's "View" open the viewer as a form
// sheet over the workspace on that picture, the right arrow key shows the second, Done closes it and the note
// of the picture shown last is focused in the notebook pane.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/PngBytes.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <QJsonObject>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Sketch Atlas");
// The two drawings: colours no page, cover or highlight shows.
const QColor kFirst(200, 0, 200);
const QColor kSecond(0, 170, 170);

// How many comment pictures the note keeps (its media list has one "md5-" per picture).
int storedPictures(const Journey &j, const QString &noteid)
{
    const QString list
        = j.rows(QStringLiteral("select coalesce(media_list, '') from e_BookNote where noteid = '%1'")
                     .arg(noteid))
              .value(0);
    return int(list.count(QLatin1Char('-')));
}

// Edit > Add Picture for the outline's chosen row; the open panel takes the typed path.
QString addPicture(Journey &j, const QString &noteid, const QString &path, int pictures)
{
    Screen s;
    if (!j.waitForScreen([](const Screen &x) { return !x.menuItem("Edit").isEmpty(); }, Journey::kWaitMs, &s))
        return QStringLiteral("no Edit menu: ") + s.describe();
    j.click(s.menuItem("Edit").center());
    if (!j.waitForScreen(
            [](const Screen &x) { return !x.menuItem("Add Picture").isEmpty(); }, Journey::kWaitMs, &s))
        return QStringLiteral("no Add Picture item: ") + s.describe();
    j.click(s.menuItem("Add Picture").center());
    if (!j.waitForScreen(
            [](const Screen &x) {
                for (const Screen::Window &w : x.windows)
                    if (w.kind == QStringLiteral("dialog") && w.active)
                        return true;
                return false;
            },
            Journey::kWaitMs, &s))
        return QStringLiteral("no open panel: ") + s.describe();
    j.waitForQuiet(800);
    j.type(path);
    j.key("Return");
    if (!j.waitForRows(
            QStringLiteral("select coalesce(media_list, '') from e_BookNote where noteid = '%1'").arg(noteid),
            [&](const QStringList &r) { return r.value(0).count(QLatin1Char('-')) == pictures; }))
        return QStringLiteral("the picture is not stored: ") + j.screen().describe();
    return {};
}

// The part of the window the outline shows in (the notebook alone: below the bar).
QRect outlineArea(const Screen &s)
{
    return s.host.adjusted(0, 40, 0, 0);
}

// The card editor beside the outline: right of the seam (a little over a third of the window's
// width) below the bar.
QRect cardArea(const Screen &s)
{
    return s.host.adjusted(s.host.width() * 2 / 5, 40, 0, 0);
}

} // namespace

TEST(Journey, TheNotebooksDrawingsArePagedInThePictureViewerAndClosingFocusesTheNote)
{
    Journey j("note-pictures");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();
    const QStringList notes = j.rows("select noteid from e_BookNote");
    ASSERT_EQ(notes.size(), 1);
    const QString noteid = notes.first();
    const QString first = j.profile().home() + "/pictures/first.png";
    const QString second = j.profile().home() + "/pictures/second.png";
    ASSERT_TRUE(j.profile().writeFile(first, vltest::solidPng(QSize(240, 160), kFirst)));
    ASSERT_TRUE(j.profile().writeFile(second, vltest::solidPng(QSize(240, 160), kSecond)));

    // 1. The notebook alone as its outline; the note's row chosen; two pictures added to it.
    j.key("ctrl+6");
    Screen s;
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return x.shows("Outline"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QVector<Screen::Label> rows = j.screen().labelsContaining(QStringLiteral("Page 2"));
    ASSERT_FALSE(rows.isEmpty()) << j.screen().describe().toStdString();
    j.click(rows.first().rect.center());
    ASSERT_TRUE(j.waitForQuiet());
    QString failed = addPicture(j, noteid, first, 1);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    failed = addPicture(j, noteid, second, 2);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    EXPECT_EQ(storedPictures(j, noteid), 2);

    // 2. The outline and the card editor beside it show both; a click on the first in the card
    // editor and its menu's "View" open the viewer on it.
    QImage outline;
    ASSERT_TRUE(j.waitForShot("outline", [&](const QImage &shot) {
        outline = shot;
        const QRect area = outlineArea(j.screen());
        const QRect card = cardArea(j.screen());
        return vltest::pixelsOf(shot, area, kFirst) > 400 && vltest::pixelsOf(shot, area, kSecond) > 400
            && vltest::pixelsOf(shot, card, kFirst) > 400 && vltest::pixelsOf(shot, card, kSecond) > 400;
    })) << "the outline and the card editor show the two pictures";
    ASSERT_TRUE(j.waitForQuiet());
    j.click(vltest::centreOf(outline, cardArea(j.screen()), kFirst));
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &x) { return !x.menuItem("View").isEmpty(); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    EXPECT_FALSE(j.shot("picture-menu").isNull());
    j.click(s.menuItem("View").center());
    ASSERT_FALSE(j.waitForLabel(QStringLiteral("1 / 2")).isEmpty()) << j.screen().describe().toStdString();

    // The form sheet: centred, 100 points less high than the window, the first picture in it.
    s = j.screen();
    const int sheetHeight = s.host.height() - 100;
    const int sheetWidth = s.host.width() * sheetHeight / s.host.height();
    const QRect sheet(
        s.host.center().x() - sheetWidth / 2, s.host.center().y() - sheetHeight / 2, sheetWidth, sheetHeight);
    QImage shown;
    EXPECT_TRUE(j.waitForShot("viewer-first", [&](const QImage &shot) {
        shown = shot;
        return vltest::pixelsOf(shot, sheet, kFirst) > sheet.width() * sheet.height() / 4;
    })) << "the first picture fills the sheet";
    EXPECT_EQ(vltest::pixelsOf(shown, sheet, kSecond), 0);
    const QRect outside(s.host.left(), s.host.top(), s.host.width(), sheet.top() - s.host.top() - 4);
    EXPECT_EQ(vltest::pixelsOf(shown, outside, kFirst), 0) << "the sheet leaves the window's top free";

    // 3. The right arrow key shows the second.
    j.key("Right");
    ASSERT_FALSE(j.waitForLabel(QStringLiteral("2 / 2")).isEmpty()) << j.screen().describe().toStdString();
    EXPECT_TRUE(j.waitForShot("viewer-second", [&](const QImage &shot) {
        return vltest::pixelsOf(shot, sheet, kSecond) > sheet.width() * sheet.height() / 4
            && vltest::pixelsOf(shot, sheet, kFirst) == 0;
    })) << "the second picture replaced the first";

    // 4. Done: the sheet goes and the note of the last picture is focused in the notebook pane.
    const int before = j.traceCount("OpenBookDigestView");
    s = j.screen();
    ASSERT_FALSE(s.label(QStringLiteral("Done")).isEmpty()) << s.describe().toStdString();
    j.click(s.label(QStringLiteral("Done")).center());
    ASSERT_TRUE(j.waitForTrace("OpenBookDigestView", before + 1));
    QJsonObject focus;
    for (const QJsonObject &line : j.trace())
        if (line.value("name").toString() == "OpenBookDigestView")
            focus = line.value("info").toObject();
    EXPECT_EQ(focus.value("noteid").toString(), noteid);
    EXPECT_EQ(focus.value("focus").toBool(), true);
    EXPECT_TRUE(j.waitForScreen([](const Screen &x) { return !x.shows("2 / 2"); })) << "the viewer closed";
    EXPECT_TRUE(j.waitForTrace("FocusNoteInDigestView")) << "the notebook pane focuses the note";
    // The workspace again, undimmed (the card editor's empty lower part is white), the focused
    // note's card showing both pictures.
    const QRect blank(s.host.center().x(), s.host.center().y(), s.host.width() / 4, s.host.height() / 4);
    EXPECT_TRUE(j.waitForShot("closed", [&](const QImage &shot) {
        const QRect card = cardArea(j.screen());
        return vltest::pixelsOf(shot, blank, Qt::white) > blank.width() * blank.height() * 9 / 10
            && vltest::pixelsOf(shot, card, kFirst) > 400 && vltest::pixelsOf(shot, card, kSecond) > 400;
    })) << "the sheet has gone and the card shows the note again";
    j.kill();
    EXPECT_EQ(storedPictures(j, noteid), 2) << "viewing changed nothing; both pictures kept after a SIGKILL";
}
