// A note becomes a flashcard and is reviewed: with nothing to review, View > Flashcards (Ctrl+4)
// says so in words; a highlight's comment typed as its title is the question and the passage the
// answer, while a passage highlighted without a comment asks nothing; on the card, "→ Q" turns it
// to its question and "→ A" back; the card's Question button shows the question sheet, where the
// passage is chosen and saved as the question, which the card then asks; the choice survives a
// SIGKILL; the review starts from Study > Review Flashcards and, after Escape left it, from Ctrl+4;
// it offers the one card with a question and asks the passage; dragged down with the mouse, the
// question's top half folds towards the viewer, darkening, and let go past the middle the answer
// shows with the ratings; the Turn button folds it back to the question; Space turns the card, a rating key
// rates it, and the review row is stored and survives a SIGKILL. Then the question becomes a
// picture: both parts ticked and a mask dragged over their picture, stored as media and as the
// note's question item, shown on the card, and found again on the sheet after a SIGKILL. A day
// on, the card is due: the library's Notes tab and its flashcards button wear the count the store
// holds, a search typed into the list keeps the card, the flashcards menu offers its spaced
// repetition, and the repetition queue lists the card, where Clear, answered Yes, takes it out of
// review, stored through a SIGKILL.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <climits>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Orchard Book");
const QString kQuestion = QStringLiteral("Who judges the foxes?");

int reviewRows(const Journey &j)
{
    const QStringList rows = j.rows("select count(*) from e_Activity where action = 'SpacedRepetition'");
    return rows.isEmpty() ? -1 : rows.first().toInt();
}

// Whether the review's card shows (its Turn button and its counter).
bool inReview(const Screen &s)
{
    return s.shows("Turn") && !s.labelsContaining("1 / 1").isEmpty();
}

// The card's question mark, titled "→ Q" or "→ A" (empty when it does not show so).
QRect mark(const Screen &s, const QString &title)
{
    for (const Screen::Label &label : s.labelsContaining(title)) {
        if (label.text.trimmed() == title)
            return label.rect;
    }
    return {};
}

// The card's page: the web page that shows `words` (empty when none shows).
QRect cardPage(const Screen &s, const QString &words)
{
    for (const Screen::Web &web : s.webs) {
        if (web.text.contains(words))
            return web.rect;
    }
    return {};
}

// The question side's text across the middle of `area`: the width of its dark pixels, from the
// leftmost to the rightmost; 0 when there are none.
int questionWidth(const QImage &shot, const QRect &area)
{
    const QRect middle
        = QRect(area.left(), area.center().y() - 60, area.width(), 120).intersected(shot.rect());
    int left = INT_MAX, right = -1;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) {
            if (qGray(shot.pixel(x, y)) < 100) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    return right < 0 ? 0 : right - left;
}

// The question index each note keeps in the store (bits 16 to 29 of its zindex), by its title.
QStringList storedQuestions(const Journey &j)
{
    return j.rows("select ifnull(notetitle, '') || '=' || ((zindex >> 16) & 16383) from e_BookNote "
                  "order by notetitle");
}

// Pixels of `area` that are not the light ground: text, lines and buttons in any colour.
int inkPixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += qGray(shot.pixel(x, y)) < 200;
    return n;
}

// The titled note's question sheet, reached as a person does: a click on its highlight (the lower
// of the two yellow lines on the page), the note's menu, its card, the card's Question button.
bool openQuestionSheet(Journey &j, Screen *sheet)
{
    if (!j.waitForQuiet())
        return false;
    const QRect yellow = vltest::yellowBox(j.grab(), vltest::readerArea(j.screen()));
    if (yellow.height() < 20)
        return false;
    j.click(QPoint(yellow.center().x(), yellow.bottom() - 8));
    const QVector<Screen::Label> menu = vltest::noteMenu(j);
    if (menu.isEmpty())
        return false;
    j.click(menu.at(vltest::kNoteMenuCard).rect.center());
    Screen card;
    if (!j.waitForScreen([](const Screen &s) { return s.shows("Question"); }, Journey::kWaitMs, &card)
        || !j.waitForQuiet())
        return false;
    j.click(card.label("Question").center());
    return j.waitForScreen(
        [](const Screen &s) { return s.shows("Choose the Question"); }, Journey::kWaitMs, sheet);
}

// The sheet's rows of the title and of the passage, below its heading.
std::pair<QRect, QRect> questionRows(const Screen &sheet)
{
    const QRect heading = sheet.label("Choose the Question");
    QRect title, passage;
    for (const Screen::Label &row : sheet.labelsContaining(kQuestion)) {
        if (row.rect.top() > heading.bottom())
            title = row.rect;
    }
    for (const Screen::Label &row : sheet.labelsContaining("Vellum quinces")) {
        if (row.rect.top() > heading.bottom())
            passage = row.rect;
    }
    return { title, passage };
}

// The mask editor's square at the sheet's right (768 x 550 points, a 44-point bar at its top), in
// the shot's pixels; the picture of the ticked parts fills its width from the top.
QRect maskEditor(const Screen &sheet)
{
    const QRect heading = sheet.label("Choose the Question");
    const int left = heading.center().x() - 384, barBottom = heading.center().y() + 22;
    const int side = 550 - 44;
    return QRect(left + 768 - side, barBottom, side, side);
}

// The tick circle left of a row's text is filled when ticked: its tinted pixels.
int tickInk(const QImage &shot, const QRect &row)
{
    return vltest::tintedPixels(shot, QRect(row.left() - 40, row.center().y() - 10, 24, 20));
}

// A rectangle's dashed outline in the tint: tinted pixels on its border band, not inside.
int outlineInk(const QImage &shot, const QRect &r)
{
    return vltest::tintedPixels(shot, r.adjusted(-3, -3, 3, 3))
        - vltest::tintedPixels(shot, r.adjusted(4, 4, -4, -4));
}

// Mean grey level of `area` (0 black, 255 white).
double meanGrey(const QImage &shot, const QRect &area)
{
    const QRect a = area.intersected(shot.rect());
    if (a.isEmpty())
        return -1;
    qint64 sum = 0;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            sum += qGray(shot.pixel(x, y));
    return double(sum) / (qint64(a.width()) * a.height());
}

// Pixels of `area` that differ between two shots by more than a few levels.
int changedPixels(const QImage &a, const QImage &b, const QRect &area)
{
    int n = 0;
    const QRect r = area.intersected(a.rect()).intersected(b.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 24;
    return n;
}

// The pending review rows of notes that exist and are not hidden.
int pendingCards(const Journey &j)
{
    return j
        .rows("select count(*) from e_Activity a join e_BookNote n on n.noteid = a.noteid "
              "where a.action = 'SpacedRepetition' and ifnull(a.visited, 0) = 0 and n.zindex >= 0")
        .value(0, "-1")
        .toInt();
}

// The badge reading `count` beside `item` (its top right corner), empty when none shows.
QRect badgeBeside(const Screen &s, const QRect &item, const QString &count)
{
    if (item.isEmpty())
        return {};
    const QRect near = item.adjusted(-10, -30, 60, 10);
    for (const Screen::Label &label : s.labels)
        if (label.text == count && near.contains(label.rect.center()))
            return label.rect;
    return {};
}

} // namespace

TEST(Journey, ANoteBecomesAFlashcardAndIsReviewedFromTheMenus)
{
    Journey j("flashcards");
    ASSERT_TRUE(j.addBook("Orchard Book.pdf", vltest::journeyBook({ .title = kTitle, .pages = 6 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();

    // Nothing to review yet: Ctrl+4 says why, in words, and Return closes the alert.
    j.key("ctrl+4");
    ASSERT_FALSE(j.waitForLabel("No flashcards to review").isEmpty()) << j.screen().describe().toStdString();
    j.shot("nothing-to-review");
    j.key("Return");
    ASSERT_TRUE(j.waitForScreen([](const Screen &s) { return !s.shows("No flashcards to review"); }));
    // The notebook pane, listing every note again, came beside the document; View > Book (Ctrl+1)
    // shows the document alone again.
    ASSERT_FALSE(j.waitForLabel("Mind Map").isEmpty()) << j.screen().describe().toStdString();
    j.key("ctrl+1");
    ASSERT_TRUE(j.waitForScreen([](const Screen &s) { return !s.shows("Mind Map"); }))
        << j.screen().describe().toStdString();

    // A highlight whose comment, typed as its title, asks the question.
    QVector<QRect> lines;
    const QString titled = vltest::highlightSecondLineTitled(j, kQuestion, &lines);
    ASSERT_TRUE(titled.isEmpty()) << titled.toStdString();

    // A passage highlighted without a comment: one part only, nothing to ask. A click on the
    // page's blank margin first leaves the note that was commented.
    j.click(QPoint(j.screen().host.left() + 40, lines.at(0).top() - 120));
    ASSERT_TRUE(j.waitForQuiet());
    ASSERT_TRUE(vltest::highlightLine(j, lines.at(0), 2)) << j.screen().describe().toStdString();
    ASSERT_FALSE(vltest::noteMenu(j).isEmpty());
    j.click(QPoint(j.screen().host.left() + 40, lines.at(0).top() - 120));
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }))
        << j.screen().describe().toStdString();

    // The titled note's card: "→ Q" turns it to its question, the title, alone in large type
    // across the card; "→ A" turns it back to the card.
    j.click(lines.at(1).center());
    const QVector<Screen::Label> again = vltest::noteMenu(j);
    ASSERT_FALSE(again.isEmpty());
    j.click(again.at(vltest::kNoteMenuCard).rect.center());
    Screen card;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return shown.shows("Question") && !mark(shown, "→ Q").isEmpty()
                && !cardPage(shown, "Vellum quinces").isEmpty();
        },
        Journey::kWaitMs, &card))
        << "the card shows: " << card.describe().toStdString();
    const QRect face = cardPage(card, "Vellum quinces");
    ASSERT_TRUE(j.waitForQuiet());
    j.click(mark(card, "→ Q").center());
    Screen asked;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return !mark(shown, "→ A").isEmpty() && cardPage(shown, "Vellum quinces").isEmpty();
        },
        Journey::kWaitMs, &asked))
        << "→ Q turns the card to its question: " << asked.describe().toStdString();
    int titleWidth = 0;
    EXPECT_TRUE(j.waitForShot("card-asks-its-title", [&](const QImage &shot) {
        titleWidth = questionWidth(shot, face);
        return titleWidth > 100;
    })) << "the title alone across the card's middle";
    j.click(mark(asked, "→ A").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return !mark(shown, "→ Q").isEmpty() && !cardPage(shown, "Vellum quinces").isEmpty();
        },
        Journey::kWaitMs, &card))
        << "→ A turns the card back: " << card.describe().toStdString();

    // The card's Question button opens the question sheet.
    const QRect question = card.label("Question");
    ASSERT_FALSE(question.isEmpty()) << "the card shows: " << card.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.click(question.center());
    Screen sheet;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &s) { return s.shows("Choose the Question"); }, Journey::kWaitMs, &sheet))
        << "the question sheet opens: " << sheet.describe().toStdString();
    // Its rows are the note's parts to ask, each with a tick: the title (ticked, the card asks it on
    // its own) and the passage.
    const QRect heading = sheet.label("Choose the Question");
    QRect passageRow, titleRow;
    for (const Screen::Label &row : sheet.labelsContaining("Vellum quinces")) {
        if (row.rect.top() > heading.bottom())
            passageRow = row.rect;
    }
    for (const Screen::Label &row : sheet.labelsContaining(kQuestion)) {
        if (row.rect.top() > heading.bottom())
            titleRow = row.rect;
    }
    ASSERT_FALSE(passageRow.isEmpty()) << sheet.describe().toStdString();
    ASSERT_FALSE(titleRow.isEmpty()) << sheet.describe().toStdString();
    EXPECT_TRUE(j.waitForShot("question-sheet", [&](const QImage &shot) {
        return vltest::darkPixels(shot, heading) > 150;
    })) << "the sheet is drawn over the card";

    // The passage is ticked and the title unticked, and saved: the sheet goes and the card asks the
    // passage alone, wider across the card than the title was.
    j.click(passageRow.center());
    ASSERT_TRUE(j.waitForQuiet());
    j.click(titleRow.center());
    j.shot("question-sheet-passage-chosen");
    j.click(sheet.label("Save").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &s) { return !s.shows("Choose the Question") && !mark(s, "→ A").isEmpty(); },
        Journey::kWaitMs, &asked))
        << "the card asks its new question: " << asked.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet()); // the sheet has gone down
    int passageWidth = 0;
    EXPECT_TRUE(j.waitForShot("card-asks-the-passage",
        [&](const QImage &shot) {
            passageWidth = questionWidth(shot, face);
            return passageWidth > titleWidth + 100;
        }))
        << "the passage across the card's middle: " << passageWidth << " pixels wide, the title "
        << titleWidth;
    EXPECT_TRUE(
        j.waitForRows("select (zindex >> 16) & 16383 from e_BookNote where notetitle = '" + kQuestion + "'",
            [](const QStringList &rows) { return rows == QStringList { "2" }; }))
        << "the passage (part 2) is the stored question";

    // A SIGKILL right after: the question is on disk, and the note without a comment has none.
    j.kill();
    EXPECT_EQ(storedQuestions(j), QStringList({ "=0", kQuestion + "=2" }));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();

    // Study > Review Flashcards: the question shows; Space turns the card; 2 rates it Good.
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !shown.menuItem("Study").isEmpty(); }, Journey::kWaitMs, &s));
    j.click(s.menuItem("Study").center());
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return !shown.menuItem("Review Flashcards").isEmpty(); },
            Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.shot("study-menu");
    j.click(s.menuItem("Review Flashcards").center());
    // The review offers the one card with a question ("1 / 1"), not the passage without one.
    ASSERT_TRUE(j.waitForScreen(inReview, 30000, &s)) << "the review starts: " << s.describe().toStdString();
    const QRect host = s.host;
    // The question side: the question alone, in large type across the middle.
    const QRect middle(host.left(), host.center().y() - 80, host.width(), 160);
    const QRect ratings(host.center().x() - 200, host.bottom() - 50, 400, 50);
    // The answer side: the question and the passage at the top, the ratings at the bottom.
    const QRect top(host.left(), host.top() + 60, host.width() / 2, 160);
    const auto questionSide = [&](const QImage &shot) {
        return vltest::darkPixels(shot, middle) > 1000 && inkPixels(shot, ratings) < 50;
    };
    EXPECT_TRUE(j.waitForShot("review-question", questionSide)) << "the question shows";
    EXPECT_TRUE(j.waitForShot("review-asks-the-passage", [&](const QImage &shot) {
        return questionWidth(shot, middle) > titleWidth + 100;
    })) << "the review asks the chosen passage, not the title";

    // Escape leaves the review; View > Flashcards (Ctrl+4) starts it again.
    ASSERT_TRUE(j.waitForQuiet());
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return !inReview(shown); }, Journey::kWaitMs, &s))
        << "Escape leaves the review: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+4");
    ASSERT_TRUE(j.waitForScreen(inReview, 30000, &s))
        << "Ctrl+4 starts the review: " << s.describe().toStdString();
    EXPECT_TRUE(j.waitForShot("review-from-the-view-menu", questionSide)) << "the question shows";

    // The card turns under the mouse: pressed on the question and dragged down part-way, its top
    // half folds down towards the viewer about the card's middle, darkening as it turns, and
    // uncovers the answer page above it; the bottom half stays as it was.
    ASSERT_TRUE(j.waitForQuiet());
    const QRect navigation = s.labelsContaining("1 / 1").value(0).rect;
    const QRect turn = s.label("Turn");
    ASSERT_FALSE(navigation.isEmpty() || turn.isEmpty()) << s.describe().toStdString();
    // The card lies between the navigation bar and the tool bar; it folds about its middle.
    const int cardTop = navigation.bottom() + 20, cardBottom = turn.top() - 20;
    const int hinge = (cardTop + cardBottom) / 2;
    const QRect upper(host.left() + 80, cardTop + 10, host.width() - 160, hinge - 30 - cardTop);
    const QRect nearHinge(host.left() + 80, hinge - 90, host.width() - 160, 70);
    const QRect lower(host.left() + 80, hinge + 20, host.width() - 160, cardBottom - hinge - 30);
    // Where the answer's first lines lie, uncovered above the folding half.
    const QRect uncovered(host.left() + 40, cardTop, host.width() / 2, 60);
    const QImage flat = j.grab();
    ASSERT_FALSE(flat.isNull());
    const QPoint press(host.center().x(), cardTop + 60);
    j.dragTo(press, press + QPoint(0, 80));
    EXPECT_TRUE(j.waitForShot("review-card-half-turned", [&](const QImage &shot) {
        return changedPixels(shot, flat, upper) > 5000
            && meanGrey(shot, nearHinge) < meanGrey(flat, nearHinge) - 25
            && changedPixels(shot, flat, lower) < 50 && vltest::darkPixels(shot, uncovered) > 100;
    })) << "the top half folds and darkens over the answer's first lines, the bottom half stays";
    // Dragged on past the middle and let go, the card turns over: the answer and the ratings.
    for (int dy = 100; dy <= 220; dy += 20)
        j.move(press + QPoint(0, dy));
    j.release();
    const auto answerSide = [&](const QImage &shot) {
        return vltest::darkPixels(shot, middle) < 200 && inkPixels(shot, ratings) > 200
            && vltest::darkPixels(shot, top) > 300;
    };
    EXPECT_TRUE(j.waitForShot("review-dragged-to-the-answer", answerSide))
        << "the answer side shows the ratings";

    // The Turn button folds the answer away to the question again, and the ratings go.
    ASSERT_TRUE(j.waitForQuiet());
    j.click(turn.center());
    EXPECT_TRUE(j.waitForShot("review-turned-back-to-the-question", [&](const QImage &shot) {
        return questionSide(shot) && questionWidth(shot, middle) > titleWidth + 100;
    })) << "the question shows again";

    // Space turns the card: the passage (the answer) under the question, and the ratings; 2 rates
    // it Good, stored at once, and kept through a SIGKILL right after.
    ASSERT_TRUE(j.waitForQuiet());
    j.key("space");
    EXPECT_TRUE(j.waitForShot("review-answer", answerSide)) << "the answer side shows the ratings";
    const qint64 ratedAt = QDateTime::currentMSecsSinceEpoch();
    j.key("2");
    EXPECT_TRUE(j.waitForRows("select count(*) from e_Activity where action = 'SpacedRepetition'",
        [](const QStringList &rows) { return rows.value(0).toInt() >= 1; }))
        << "the review row is stored";
    // A first rating, whatever its ease, only enters the note into review: one pending row, due a
    // day after the rating, with the interval 5 and the factor 1.3 for its next review; no review
    // is recorded as done.
    const QStringList stored = j.rows("select info || ';' || ifnull(visited, 0) || ';' || time "
                                      "from e_Activity where action = 'SpacedRepetition'");
    ASSERT_EQ(stored.size(), 1) << stored.join(' ').toStdString();
    const QStringList fields = stored.first().split(';');
    ASSERT_EQ(fields.size(), 3) << stored.first().toStdString();
    const QJsonObject info = QJsonDocument::fromJson(fields[0].toUtf8()).object();
    EXPECT_EQ(info.value(QStringLiteral("ivl")).toInt(-1), 5) << fields[0].toStdString();
    EXPECT_NEAR(info.value(QStringLiteral("factor")).toDouble(), 1.3, 1e-9) << fields[0].toStdString();
    EXPECT_EQ(fields[1], QStringLiteral("0")) << "pending, not a review done";
    constexpr qint64 kDayMs = 24 * 3600 * 1000;
    EXPECT_NEAR(double(fields[2].toLongLong() - ratedAt), double(kDayMs), 60 * 1000.0)
        << "due a day after the rating";
    j.shot("rated");
    j.kill();
    EXPECT_GE(reviewRows(j), 1) << "the review row survived a SIGKILL right after the rating";

    // A picture question: on the sheet the title is ticked beside the passage, and a rectangle mask
    // is dragged over the picture of both that shows beside the rows.
    const int mediaBefore = j.rows("select count(*) from e_Media").value(0).toInt();
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    Screen masked;
    ASSERT_TRUE(openQuestionSheet(j, &masked)) << masked.describe().toStdString();
    const auto [titleTick, passageTick] = questionRows(masked);
    ASSERT_FALSE(titleTick.isEmpty() || passageTick.isEmpty()) << masked.describe().toStdString();
    j.click(titleTick.center());
    ASSERT_TRUE(j.waitForQuiet());
    const QRect editor = maskEditor(masked);
    const QRect maskRect(editor.left() + 30, editor.top() + 20, 220, 70);
    j.drag(maskRect.topLeft(), maskRect.bottomRight());
    // The new mask is the selected one: a handle at its top-left corner, and inside it the
    // picture's blurred copy (grey smudges where the title's letters were).
    const QRect startHandle(maskRect.left() - 12, maskRect.top() - 22, 24, 24);
    EXPECT_TRUE(j.waitForShot("question-sheet-mask-drawn", [&](const QImage &shot) {
        return tickInk(shot, titleTick) > 60 && tickInk(shot, passageTick) > 60
            && outlineInk(shot, maskRect) > 80 && vltest::tintedPixels(shot, startHandle) > 60
            && inkPixels(shot, maskRect.adjusted(8, 8, -8, -8)) > 30;
    })) << "both parts ticked and the mask, selected, over their picture";
    j.click(masked.label("Save").center());
    Screen pictured;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &s) { return !s.shows("Choose the Question") && !mark(s, "→ A").isEmpty(); },
        Journey::kWaitMs, &pictured))
        << "the card asks its picture question: " << pictured.describe().toStdString();
    // The picture is a new media row; the question is the picture item, the note's one comment
    // (1 + 2).
    EXPECT_TRUE(j.waitForRows("select count(*) from e_Media", [&](const QStringList &rows) {
        return rows.value(0).toInt() == mediaBefore + 1;
    })) << "the question picture is stored";
    EXPECT_TRUE(
        j.waitForRows("select (zindex >> 16) & 16383 from e_BookNote where notetitle = '" + kQuestion + "'",
            [](const QStringList &rows) { return rows == QStringList { "3" }; }))
        << "the question is the picture item";
    // The question side shows the picture: the title and the passage, the title blurred under its
    // mask.
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_TRUE(j.waitForShot("card-asks-the-picture", [&](const QImage &shot) {
        return vltest::darkPixels(shot, pictured.host) > 500;
    })) << "the picture question shows on the card";

    // A SIGKILL right after: the sheet opens again with both parts ticked and the mask.
    j.kill();
    EXPECT_EQ(j.rows("select (zindex >> 16) & 16383 from e_BookNote where notetitle = '" + kQuestion + "'"),
        QStringList { "3" });
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    Screen reopened;
    ASSERT_TRUE(openQuestionSheet(j, &reopened)) << reopened.describe().toStdString();
    const auto [titleAgain, passageAgain] = questionRows(reopened);
    const QRect maskAgain = maskRect.translated(maskEditor(reopened).topLeft() - editor.topLeft());
    EXPECT_TRUE(j.waitForShot("question-sheet-reopened", [&](const QImage &shot) {
        return tickInk(shot, titleAgain) > 60 && tickInk(shot, passageAgain) > 60
            && outlineInk(shot, maskAgain) > 80 && inkPixels(shot, maskAgain.adjusted(8, 8, -8, -8)) > 30;
    })) << "both parts ticked and the mask where it was drawn, blurred inside";

    // A day on, the card is due: its review row is moved back a day while the application is
    // closed. In the library the Notes tab wears the count of due cards the store holds.
    j.kill();
    j.rows("update e_Activity set time = time - 86400000 where action = 'SpacedRepetition' and "
           "ifnull(visited, 0) = 0");
    ASSERT_EQ(pendingCards(j), 1) << "one card is due";
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    Screen library;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return !badgeBeside(x, x.label("Notes"), "1").isEmpty(); }, 30000, &library))
        << "the Notes tab's badge counts the due card: " << library.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    // The Notes tab: the notes of every notebook, the card among them, and the flashcards button
    // with the same count.
    j.click(library.label("Notes").center());
    Screen notes;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) {
            return x.shows("Search study notes") && !x.labelsContaining(kQuestion).isEmpty()
                && !x.namedControl("Review Flashcards").isEmpty()
                && !badgeBeside(x, x.namedControl("Review Flashcards"), "1").isEmpty();
        },
        Journey::kWaitMs, &notes))
        << "the notes list: " << notes.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QRect list(notes.host.left(), notes.label("Search study notes").bottom() + 50, notes.host.width(),
        notes.host.bottom() - notes.label("Search study notes").bottom() - 50);
    EXPECT_TRUE(j.waitForShot("notes-list", [&](const QImage &shot) { return inkPixels(shot, list) > 300; }))
        << "the list draws its notes";

    // Typed into the search field, a word of the question keeps the card listed.
    j.click(notes.label("Search study notes").center());
    ASSERT_TRUE(j.waitForQuiet());
    j.type("foxes");
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("foxes") && !x.labelsContaining(kQuestion).isEmpty(); },
        Journey::kWaitMs, &notes))
        << "the search lists the card: " << notes.describe().toStdString();
    j.key("Escape");
    ASSERT_TRUE(j.waitForQuiet());

    // The flashcards menu: the spaced repetition of the one due card, the studies, the queue.
    notes = j.screen();
    j.click(notes.namedControl("Review Flashcards").center());
    Screen menu;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) {
            return x.shows("Spaced Repetition (1)") && x.shows("Q/A") && x.shows("Repetition Queue")
                && x.shows("Anki Deck…");
        },
        Journey::kWaitMs, &menu))
        << "the flashcards menu: " << menu.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("notes-menu");

    // "Repetition Queue": the review list of every queued card, and its Clear button.
    j.click(menu.label("Repetition Queue").center());
    Screen queue;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) {
            return x.shows("Due") && x.shows("Queue") && x.shows("Clear") && x.shows("Close")
                && !x.labelsContaining(kQuestion).isEmpty() && !x.shows("Repetition Queue");
        },
        Journey::kWaitMs, &queue))
        << "the review list: " << queue.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_TRUE(j.waitForShot("review-queue", [&](const QImage &shot) {
        return inkPixels(shot, list) > 300;
    })) << "the review list draws the card";

    // Clear, answered Yes: the card leaves review, on disk at once and through a SIGKILL.
    j.click(queue.label("Clear").center());
    Screen ask;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Yes") && x.shows("No"); }, Journey::kWaitMs, &ask))
        << "Clear asks first: " << ask.describe().toStdString();
    j.click(ask.label("Yes").center());
    EXPECT_TRUE(j.waitForRows("select count(*) from e_Activity where action = 'SpacedRepetition' and "
                              "ifnull(visited, 0) = 0",
        [](const QStringList &rows) { return rows.value(0) == "0"; }))
        << "the queue is empty";
    EXPECT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.labelsContaining(kQuestion).isEmpty() && x.shows("Clear"); },
        Journey::kWaitMs, &queue))
        << "the card left the list: " << queue.describe().toStdString();
    j.kill();
    EXPECT_EQ(pendingCards(j), 0) << "no pending review row after a SIGKILL";
}
