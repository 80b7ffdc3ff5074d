// The workspace's bar across the top of the window: its mode buttons, clicked with the mouse, show
// the notebook alone, the notebook beside the document and the document alone; the underline moves
// to the clicked button, and the workspace keeps the mode for the next start. The reader pane's
// header strip lies at the bar's foot.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Mode Buttons");
const QColor kCover(200, 60, 40);
// The default theme's tint: the underline under the current mode's button.
const QColor kTint(105, 122, 180);
constexpr int kBarHeight = 40;
// The bar's mode group: four buttons 44 wide, 54 apart, centred on the bar.
constexpr int kGroupWidth = 206;
constexpr int kGroupStep = 54;
constexpr int kButtonWidth = 44;
enum ModeButton { kDocument = 0, kBoth = 1, kNotebook = 2 };

// The mode button `button` of the bar in screen pixels.
QRect modeButton(const Screen &s, ModeButton button)
{
    const int x0 = s.host.left() + (s.host.width() - kGroupWidth) / 2;
    return QRect(x0 + button * kGroupStep, s.host.top(), kButtonWidth, kBarHeight);
}

// The button whose foot shows the tint's underline, or -1 when none of the three does.
int underlined(const QImage &shot, const Screen &s)
{
    int found = -1;
    for (const ModeButton b : { kDocument, kBoth, kNotebook }) {
        const QRect r = modeButton(s, b);
        const QRect foot(r.left() + 4, r.bottom() - 5, r.width() - 8, 5);
        if (vltest::pixelsOf(shot, foot, kTint) >= 40)
            found = found < 0 ? b : -2;
    }
    return found;
}

bool notebookShows(const Screen &s)
{
    return s.shows(QStringLiteral("Mind Map")) || s.shows(QStringLiteral("Outline"));
}

} // namespace

TEST(Journey, TheBarsModeButtonsSwitchThePanesByMouse)
{
    Journey j("studybar");
    ASSERT_TRUE(
        j.addBook("Mode Buttons.pdf", vltest::journeyBook({ .title = kTitle, .pages = 3, .cover = kCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle, kCover)) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    // The document alone, under the bar: the way back to the library on the bar's left, the
    // underline under the document's button, the cover in the reader below the header strip.
    Screen s = j.screen();
    const QRect library = s.label(QStringLiteral("Library"));
    ASSERT_FALSE(library.isEmpty()) << s.describe().toStdString();
    EXPECT_LT(library.bottom(), s.host.top() + kBarHeight) << "the back button is on the bar";
    EXPECT_FALSE(notebookShows(s));
    const QRect reader = vltest::readerArea(s);
    QImage shot;
    ASSERT_TRUE(j.waitForShot("document",
        [&](const QImage &grab) {
            shot = grab;
            return underlined(grab, s) == kDocument && vltest::pixelsOf(grab, reader, kCover) > 10000;
        }))
        << "the document's button underlined: " << underlined(shot, s);
    EXPECT_EQ(
        vltest::pixelsOf(shot, QRect(s.host.left(), s.host.top(), s.host.width(), kBarHeight), kCover), 0)
        << "the bar covers the reader's top";

    struct Step
    {
        const char *name;
        ModeButton button;
        int mode; // corvane_studyboardmode
        bool notebook; // the notebook pane shows
        bool document; // the cover shows
    };
    const Step steps[] = {
        { "notebook", kNotebook, 0, true, false },
        { "both", kBoth, 1, true, true },
        { "document-again", kDocument, 2, false, true },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        j.click(modeButton(s, step.button).center());
        Screen shown;
        EXPECT_TRUE(j.waitForScreen(
            [&](const Screen &now) { return notebookShows(now) == step.notebook; }, Journey::kWaitMs, &shown))
            << shown.describe().toStdString();
        // The cover's colour in the right half (the reader pane's side when both show).
        const QRect right(s.host.center().x() + 20, reader.top(), s.host.right() - s.host.center().x() - 20,
            reader.height());
        EXPECT_TRUE(j.waitForShot(QString::fromLatin1(step.name),
            [&](const QImage &grab) {
                shot = grab;
                const bool cover = vltest::pixelsOf(grab, right, kCover) > 2000;
                return underlined(grab, s) == step.button && cover == step.document;
            }))
            << "underlined: " << underlined(shot, s);
        const auto stored = [&j] {
            return j.profile().readDefaults().value(QStringLiteral("corvane_studyboardmode"), -1).toInt();
        };
        EXPECT_TRUE(j.waitForScreen([&](const Screen &) { return stored() == step.mode; }))
            << "the mode is kept: " << stored();
        if (step.notebook) {
            // The notebook pane's own control lies below the bar.
            const QRect control = shown.label(QStringLiteral("Mind Map"));
            if (!control.isEmpty()) {
                EXPECT_GE(control.top(), s.host.top() + kBarHeight) << "the bar covers none of the notebook";
            }
        }
    }
    EXPECT_FALSE(j.shot("last").isNull());
}
