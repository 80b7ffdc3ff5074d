// What the column shows, painted offscreen: three cards beside a page with three highlights, each
// a tinted title band over the card's body joined to its anchor by a connector, the middle one the
// focus card.
// VL_NOTELINE_PNG names a file to keep the picture in.
#include "NoteLineFixture.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "notes/FootNoteViewStyle.h"
#include "platform/uikit/ViewRenderer.h"
#include "support/TestHome.h"

using vltest::NoteLineTest;

TEST_F(NoteLineTest, ThreeCardsShowTheirTitleBandsJoinedToTheirAnchors)
{
    host->sync = true; // placed at once, as when the book is drawn into a file: nothing slides
    tree->setBackgroundColor(Qt::white);
    readerView->setBackgroundColor(Qt::white);
    const QColor highlight(255, 226, 110);
    for (const qreal y : { 150.0, 170.0, 600.0 }) {
        auto mark = std::make_shared<ui::View>(QRectF(420, y - 8, 360, 16));
        mark->setBackgroundColor(highlight);
        readerView->addSubview(mark);
    }
    host->focusId = "B";
    line->UpdateNoteline({ entry(note("A", "Photosynthesis turns light into sugar"), 150, -380),
                             entry(note("B", "Chlorophyll absorbs red and blue light"), 170, -380),
                             entry(note("C", "Stomata close at night"), 600, -380) },
        false);

    ui::ViewRenderer renderer;
    const QImage shot = renderer.renderToImage(*tree).convertToFormat(QImage::Format_RGB32);
    const QString dir = QString::fromStdString(vltest::makeTempDir("noteline"));
    EXPECT_TRUE(shot.save(dir + "/noteline.png"));
    if (const QByteArray out = qgetenv("VL_NOTELINE_PNG"); !out.isEmpty()) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(out)));
    }

    auto frameIn = [&](const char *key) {
        ui::View *frame = card(key)->noteFrameView();
        return frame->convertRectTo(frame->bounds(), tree.get());
    };
    auto at = [&](const QPointF &p) { return shot.pixelColor(p.toPoint()); };
    const QColor margin = toQColor(InterfaceTheme::defaultMarginColor());
    const QColor back = toQColor(InterfaceTheme::defaultBackgroundColor());
    const QColor band = toQColor(RgbaColor::mix(
        InterfaceTheme::defaultBackgroundColor(), RgbaColor::black(), FootNoteViewStyle().bandShare));
    EXPECT_EQ(at({ 1100, 900 }).rgb(), margin.rgb()) << "the column's empty part shows the margin colour";
    for (const char *key : { "A", "B", "C" }) {
        SCOPED_TRACE(key);
        const QRectF f = frameIn(key);
        EXPECT_EQ(at(QPointF(f.left() + 4, f.top() + 3)).rgb(), band.rgb()) << "the title band, tinted";
        EXPECT_EQ(at(QPointF(f.left() + 4, f.bottom() - 4)).rgb(), back.rgb()) << "the card's body";
    }
    const QRectF a = frameIn("A"), b = frameIn("B");
    EXPECT_GE(b.top(), a.bottom()) << "the second card is pushed below the first";
    // B's connector runs down from its anchor at 170 to its frame, in the middle of the 20 points
    // left of the card.
    const qreal connectorX = b.left() - FootNoteViewStyle().connectorWidth / 2;
    ASSERT_GT(b.top(), 176);
    const QPointF mid(connectorX, (170 + b.top()) / 2);
    EXPECT_NE(at(mid).rgb(), at(mid + QPointF(4, 0)).rgb()) << "a thin line beside the card";
    // The focus card's border is the note's colour darkened.
    EXPECT_NE(at(QPointF(b.left() + 0.5, b.bottom() - 4)), at(QPointF(a.left() + 0.5, a.bottom() - 4)));
}
