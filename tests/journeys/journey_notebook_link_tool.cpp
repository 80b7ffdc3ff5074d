// The notebook pane's bottom bar: a highlight, View > Outline (Ctrl+6); the sort button's menu
// stores the repetition option at once and opens again; the new-card button's menu makes a free
// card at the end (its title typed); the edit button enters the multi-edit mode, the first row is
// ticked, and the link tool puts the note's link beside its text on the desktop clipboard (read
// with xclip). With only the new card's row ticked, Ctrl+V pastes the link into it: the card's
// note stores a link to the first note, and a SIGKILL right after the paste loses nothing.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/NotebookSteps.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>

#include <QProcess>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Field Notes");
const QString kFirstRow = QStringLiteral("Page 2 starts with a quiet sentence about");
const QString kCardTitle = QStringLiteral("Lamp card");
constexpr int kLinkToolFromRight = 259;
// The middles of the bottom bar's new-card and sort buttons from the pane's left edge.
constexpr int kNewCardButtonX = 125;
constexpr int kSortButtonX = 175;

// What `xclip -selection clipboard -o` prints, for the target `target` when one is given.
QString clipboard(const QString &target = {})
{
    QStringList args { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") };
    if (!target.isEmpty())
        args << QStringLiteral("-t") << target;
    QProcess clip;
    clip.start(QStringLiteral("xclip"), args);
    if (!clip.waitForFinished(10000))
        return {};
    return QString::fromUtf8(clip.readAllStandardOutput());
}

// Ticks the check of the row showing `text` (the check column at the row's left).
void tick(Journey &j, const Screen &s, const QString &text)
{
    const QRect row = s.label(text);
    j.click(QPoint(s.host.left() + 22, row.center().y()));
}

} // namespace

TEST(Journey, TheLinkToolCopiesANoteLinkThatPastesIntoAnotherNote)
{
    Journey j("notebook-link-tool");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();

    // View > Outline, and a new card at the end with its title typed.
    Screen s;
    ASSERT_TRUE(vltest::showOutlineWithRow(j, kFirstRow, &s))
        << "the outline lists the note: " << s.describe().toStdString();
    // The sort button (fourth along the bottom bar, level with the edit button): its options are
    // stored at once, and the menu opens again with the new tick.
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Select"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    const int barY = s.label("Select").center().y();
    j.click(QPoint(s.host.left() + kSortButtonX, barY));
    const QString repetition = QStringLiteral("Automatically insert new notes into repetition queue");
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return shown.shows("Expand all") && shown.shows(repetition); },
        Journey::kWaitMs, &s))
        << "the sort and options menu: " << s.describe().toStdString();
    j.shot("sort-menu");
    j.click(s.label(repetition).center());
    EXPECT_TRUE(j.waitForRows(QStringLiteral("select count(*) from e_Topic where forumowner like "
                                             "'%AutoRepetition%true%'"),
        [](const QStringList &r) { return r == QStringList { "1" }; }))
        << "the option is stored: " << j.rows("select forumowner from e_Topic").join(';').toStdString();
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &shown) { return shown.shows(repetition); }, Journey::kWaitMs, &s))
        << "the menu opened again: " << s.describe().toStdString();
    j.key("Escape");
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &shown) { return !shown.shows(repetition); }, Journey::kWaitMs, &s))
        << "Escape closed the menu: " << s.describe().toStdString();

    // The new-card button (third along the bar): a free card at the end, its title typed.
    j.click(QPoint(s.host.left() + kNewCardButtonX, barY));
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            for (const char *item :
                { "New free card", "New child card", "New sibling card", "New parent card" })
                if (!shown.shows(QString::fromLatin1(item)))
                    return false;
            return true;
        },
        Journey::kWaitMs, &s))
        << "the new-card menu: " << s.describe().toStdString();
    j.shot("new-card-menu");
    j.click(s.label("New free card").center());
    QString first, card;
    const QString titled = vltest::titleSecondCard(j, kCardTitle, &first, &card);
    ASSERT_TRUE(titled.isEmpty()) << titled.toStdString();

    // The edit button: the multi-edit mode and its nine selection tools along the bottom bar.
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Select"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.click(s.label("Select").center());
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Done"); }, Journey::kWaitMs, &s))
        << "the mode's button reads Done: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    tick(j, s, kFirstRow);
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("edit-tools");

    // The link tool stands 259 points left of the pane's right edge, level with the Done button:
    // it puts the ticked note's link beside its text on the desktop clipboard.
    j.click(QPoint(s.host.right() - kLinkToolFromRight, s.label("Done").center().y()));
    ASSERT_TRUE(j.waitForQuiet());
    const QString targets = clipboard(QStringLiteral("TARGETS"));
    EXPECT_TRUE(
        targets.contains(QStringLiteral("UTF8_STRING")) || targets.contains(QStringLiteral("text/plain")))
        << targets.toStdString();
    EXPECT_TRUE(targets.contains(QStringLiteral("x-vellorance-note-link")))
        << "our note link: " << targets.toStdString();
    EXPECT_TRUE(clipboard().startsWith(kFirstRow.left(20)))
        << "the note's text: " << clipboard().toStdString();

    // Only the card's row ticked, Ctrl+V: the link goes into the card's note.
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &shown) { return shown.shows(kCardTitle); }, Journey::kWaitMs, &s));
    tick(j, s, kFirstRow);
    tick(j, s, kCardTitle);
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+v");
    const QString linked
        = QStringLiteral("select count(*) from e_BookNote where noteid = '%1' and "
                         "(instr(notes, cast('%2' as blob)) > 0 or notes_text like '%%%2%%')")
              .arg(card, first);
    ASSERT_TRUE(j.waitForRows(linked, [](const QStringList &r) { return r == QStringList { "1" }; }))
        << "the card holds a link to the first note: "
        << j.rows(QStringLiteral("select noteid, length(notes) from e_BookNote")).join(';').toStdString();
    j.shot("pasted");
    j.kill();
    EXPECT_EQ(j.rows(linked), QStringList { "1" }) << "the link survives a kill right after the paste";
}
