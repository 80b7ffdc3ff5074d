// Drawings over the page: which drawing items a page view shows and where, the drawing editor's
// hide list, half transparency under the pencil, the frame of the note open in the editor, and the
// pictures' loads (queued, at once in synchronous mode, dropped when their view is gone).
#include "reader/PageViewFixture.h"

#include "base/InterfaceTheme.h"
#include "base/media/MediaImageSources.h"
#include "base/views/FlatUIKit.h"
#include "drawing/HighlightViewController.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/ViewRenderer.h"
#include "reader/DrawingEditor.h"
#include "reader/PDFSelView.h"
#include "reader/PdfExportJob.h"
#include "support/PngBytes.h"

#include <QCryptographicHash>

using namespace vltest;

namespace {

// Leaves out the page or rectangle key when given an invalid QVariant such as `{}`. That differs
// from an empty QRectF, which is a valid variant and is stored, so "no rectangle" and "empty
// rectangle" are separate cases in the tests.
QVariantMap drawing(const QVariant &page, const QVariant &rect, const QString &paint = QString(32, '0'))
{
    QVariantMap item { { "paint", paint }, { "size", QSizeF(20, 20) } };
    if (page.isValid())
        item.insert("pdf_page", page);
    if (rect.isValid())
        item.insert("pdf_rect", rect);
    return item;
}

// Takes its item by value, so the caller's map stays a plain highlight item. The type entry alone
// makes the difference; the result belongs in the note's comments, not in its highlights.
QVariantMap paintComment(QVariantMap item)
{
    item.insert("type", "PaintNote");
    return item;
}

// Picks the image views out of the highlights view in subview order. The pointers own nothing and
// a refresh may replace the views, so call this again after each refreshPaintViews instead of
// keeping the list.
QList<ui::ImageView *> paintViews(const PDFPageView &view)
{
    QList<ui::ImageView *> out;
    for (const auto &v : view.highlightsView()->subviews())
        if (auto *image = dynamic_cast<ui::ImageView *>(v.get()))
            out << image;
    return out;
}

// Keeps the subview order, so comparing with a literal list checks position, count and order
// together; a drawing shown twice would fail.
QList<QRectF> frames(const PDFPageView &view)
{
    QList<QRectF> out;
    for (const ui::ImageView *v : paintViews(view))
        out << v->frame();
    return out;
}

} // namespace

// Joins the picture loads to the model's media store: storePicture saves a PNG under its hash, a
// drawing item names that hash as its paint, and the lookup installed in SetUp finds the bytes
// again.
class PageDrawingsTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        MediaImageSources::setMediaData([](const QString &md5) { return tool()->getMediaFromHash(md5); });
    }
    void TearDown() override
    {
        // The lookup is static state shared beyond this fixture, so it is emptied here, before the
        // base fixture is torn down.
        MediaImageSources::setMediaData({});
        PageViewTest::TearDown();
    }
    static CvModelTool *tool() { return CvModelTool::sharedInstance(); }

    // A solid picture stored as a media item; its key.
    QString storePicture(const QColor &colour)
    {
        const QByteArray png = vltest::solidPng(QSize(20, 20), colour, QImage::Format_ARGB32);
        // The key is the MD5 of the PNG bytes as 32 lower-case hex digits, so storing the same
        // colour twice gives the same key.
        const QString key
            = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Md5).toHex());
        tool()->setMedia(png, key);
        return key;
    }
    // A note on page 1 carrying drawing items and comments.
    std::shared_ptr<CvBookNote> drawingNote(const QVariantList &highlights, const QVariantList &comments = {})
    {
        // The one piece lies on page 1, but tests may hand the same note to a view of page 2; what
        // shows there then depends on each item's own page entry.
        auto n = note({ piece(1, QRectF(10, 10, 50, 50)) }, false, "tarnel-annotation23");
        n->setHighlights(highlights);
        n->setNotes(comments);
        return n;
    }
};

// Each case is tried on a fresh view of page 1 and of page 2, so nothing left from an earlier case
// can satisfy a later one.
TEST_F(PageDrawingsTest, ItemsShowByTheirPageAndRectangle)
{
    const QRectF r(100, 600, 80, 40); // page units; in the view (100, 160, 80, 40)
    struct Case
    {
        const char *why;
        QVariantMap item;
        bool asComment;
        bool onPage1, onPage2;
    } cases[] = {
        { "placed on its page only", drawing(1, r), false, true, false },
        { "on another page", drawing(2, r), false, false, true },
        { "no page: shown on every page of its note", drawing({}, r), false, true, true },
        { "no rectangle: never shown", drawing(1, {}), false, false, false },
        { "an empty rectangle: never shown", drawing(1, QRectF(100, 600, 0, 40)), false, false, false },
        { "a rectangle that is not one: never shown", drawing(1, QString("100,600,80,40")), false, false,
            false },
        { "a drawing comment follows the same rules", paintComment(drawing(1, r)), true, true, false },
        { "a drawing comment without page", paintComment(drawing({}, r)), true, true, true },
        { "a comment of another type is no drawing",
            [&] {
                // Page and rectangle are both good here, so only the type can keep this comment
                // from showing.
                QVariantMap text = drawing(1, r);
                text.insert("type", "TextNote");
                return text;
            }(),
            true, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const auto n = c.asComment ? drawingNote({}, { c.item }) : drawingNote({ c.item });
        for (const qint64 page : { 1, 2 }) {
            auto view = pageView(page);
            view->setBookNotes({ n });
            view->refreshPaintViews();
            const bool shown = page == 1 ? c.onPage1 : c.onPage2;
            // The whole list is compared: a hidden item must leave no image view at all, not just
            // one with an empty frame.
            EXPECT_EQ(frames(*view), shown ? QList<QRectF> { QRectF(100, 160, 80, 40) } : QList<QRectF> {})
                << "page " << page;
        }
    }
}

// The same view goes through three refreshes, with no list, a filled list and an empty one, so
// both leftovers and lost views would show.
TEST_F(PageDrawingsTest, HideListHidesHighlightItemsUntilClearedButNeverDrawingComments)
{
    const QVariantMap a = drawing(1, QRectF(100, 600, 80, 40));
    const QVariantMap b = drawing(1, QRectF(300, 600, 80, 40));
    const QVariantMap comment = paintComment(drawing(1, QRectF(100, 300, 80, 40)));
    const auto n = drawingNote({ a, b }, { comment });
    auto view = pageView();
    view->setBookNotes({ n });
    // The view's y runs down from the top of an 800-unit page: the comment at y 300 with height 40
    // lands at 800 - 300 - 40 = 460.
    const QRectF viewA(100, 160, 80, 40), viewB(300, 160, 80, 40), viewComment(100, 460, 80, 40);

    view->refreshPaintViews();
    // Highlight items come first in the order of the note's list, then the drawing comments.
    EXPECT_EQ(frames(*view), (QList<QRectF> { viewA, viewB, viewComment }));

    // The editor shows `a` and the comment itself: the page hides `a` but keeps the comment.
    view->setHighlightsHide({ a, comment });
    view->refreshPaintViews();
    EXPECT_EQ(frames(*view), (QList<QRectF> { viewB, viewComment }));

    view->setHighlightsHide({});
    view->refreshPaintViews();
    EXPECT_EQ(frames(*view), (QList<QRectF> { viewA, viewB, viewComment })) << "restored, none left over";
}

// Modes 3 and 4 sit on either side of the switch from selection tools to pens. The rows run in
// order on one view, so the drawing's alpha must also return from 0.5 to 1.
TEST_F(PageDrawingsTest, PencilToolHalvesDrawingsAndTheSelectionView)
{
    struct Case
    {
        const char *why;
        qint64 mode;
        bool containerShown;
        qreal drawingAlpha, selAlpha;
    } cases[] = {
        { "pan tool", 0, false, 1.0, 1.0 },
        { "lasso highlight is still a selection tool", 3, false, 1.0, 1.0 },
        { "first pen", 4, false, 0.5, 0.5 },
        { "another pen", 7, false, 0.5, 0.5 },
        { "back to the pan tool restores both", 0, false, 1.0, 1.0 },
        { "tile container shown: the selection view is left alone", 4, true, 0.5, 1.0 },
    };
    const auto n = drawingNote({ drawing(1, QRectF(100, 600, 80, 40)) });
    auto view = pageView();
    view->setBookNotes({ n });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        reader->setHighlightMode(c.mode);
        view->containerView()->setHidden(!c.containerShown);
        // Starting from 1 keeps the 0.5 of a pen row out of the next one, and makes the last row's
        // 1.0 mean that the refresh did not touch the selection view.
        view->selView()->setAlpha(1);
        view->refreshPaintViews();
        // Stops the test here if the list is empty, because first() on an empty list is undefined.
        ASSERT_EQ(paintViews(*view).size(), 1);
        EXPECT_DOUBLE_EQ(paintViews(*view).first()->alpha(), c.drawingAlpha);
        EXPECT_DOUBLE_EQ(view->selView()->alpha(), c.selAlpha);
    }
}

TEST_F(PageDrawingsTest, DrawingPictureLandsOnThePageAndFadesUnderThePencil)
{
    const QString blue = storePicture(Qt::blue);
    const auto n = drawingNote({ drawing(1, QRectF(100, 600, 80, 40), blue) });
    auto view = pageView();
    // Page pictures still on their way are delivered first, so that none lands later on top of the
    // white page set below.
    deliverPageImages();
    QImage white(600, 800, QImage::Format_RGB32);
    white.fill(Qt::white);
    view->setPageImage(
        { { "param", QVariant::fromValue(static_cast<void *>(view->backImageView())) }, { "image", white } });
    view->setBookNotes({ n });

    for (const bool pencil : { false, true }) {
        SCOPED_TRACE(pencil ? "pencil" : "pan");
        reader->setHighlightMode(pencil ? 4 : 0);
        view->refreshPaintViews();
        deliverPageImages();
        const QImage shown = ui::ViewRenderer(1).renderToImage(*view);
        // Blue at half alpha over white: red and green become 255 * 0.5 = 127.5, rounded to 128,
        // while blue stays 255.
        const QColor expected = pencil ? QColor(128, 128, 255) : QColor(Qt::blue);
        // The centre of the drawing's view rectangle (100, 160, 80, 40). The tolerance of 6 is for
        // the three channel differences added up, which leaves room for rounding in the blend.
        const QColor inside = shown.pixelColor(140, 180);
        EXPECT_LE(std::abs(inside.red() - expected.red()) + std::abs(inside.green() - expected.green())
                + std::abs(inside.blue() - expected.blue()),
            6)
            << qPrintable(inside.name());
        EXPECT_EQ(shown.pixelColor(95, 180), QColor(Qt::white)) << "left of the drawing";
        // The drawing ends at y 160 + 40 = 200, so this point is 5 below its lower edge.
        EXPECT_EQ(shown.pixelColor(140, 205), QColor(Qt::white)) << "below it (y is down in the view)";
    }
}

TEST_F(PageDrawingsTest, PicturesLoadOnTheQueueOrAtOnceInSynchronousMode)
{
    const QString blue = storePicture(Qt::blue);
    const auto n = drawingNote({ drawing(1, QRectF(100, 600, 80, 40), blue) });
    auto view = pageView();
    view->setBookNotes({ n });
    view->refreshPaintViews();
    ASSERT_EQ(paintViews(*view).size(), 1);
    EXPECT_TRUE(paintViews(*view).first()->image().isNull()) << "queued: arrives on the main thread later";
    deliverPageImages();
    const ui::Image loaded = paintViews(*view).first()->image();
    ASSERT_FALSE(loaded.isNull());
    // The picture has the item's own 20 x 20 size, not the 80 x 40 of the frame it is shown in.
    EXPECT_EQ(loaded.qimage().size(), QSize(20, 20)) << "loaded at the item's size";
    EXPECT_EQ(loaded.qimage().pixelColor(10, 10), QColor(Qt::blue));

    reader->pdfExport().setSyncmode(true);
    auto sync = pageView();
    sync->setBookNotes({ n });
    sync->refreshPaintViews();
    ASSERT_EQ(paintViews(*sync).size(), 1);
    // Nothing is delivered between the refresh and this check, so the picture can only have been
    // loaded within the refresh itself.
    EXPECT_FALSE(paintViews(*sync).first()->image().isNull()) << "synchronous mode loads at once";
}

TEST_F(PageDrawingsTest, PictureArrivingAfterItsViewWasRemovedIsDropped)
{
    const QString blue = storePicture(Qt::blue);
    const QVariantMap item = drawing(1, QRectF(100, 600, 80, 40), blue);
    const auto n = drawingNote({ item });
    auto view = pageView();
    // Clears the page's own loads out of the way, so that the drawing's picture is the one pending
    // when its view is removed.
    deliverPageImages();
    view->setBookNotes({ n });
    view->refreshPaintViews();
    // The old view stays alive (held here) but leaves the page before its picture comes.
    const ui::ViewPtr removed = view->highlightsView()->subviews().first();
    view->setHighlightsHide({ item });
    view->refreshPaintViews();
    EXPECT_TRUE(paintViews(*view).isEmpty());
    deliverPageImages();
    // The cast is unchecked: it relies on the first subview being the drawing's image view, the
    // only drawing this note has.
    EXPECT_TRUE(static_cast<ui::ImageView &>(*removed).image().isNull());

    // Page view gone with its load pending: nothing is delivered (the sanitizers would see it).
    view->setHighlightsHide({});
    // With the hide list empty the drawing is built again, which starts the new load that is
    // pending when the page view goes.
    view->refreshPaintViews();
    view.reset();
    deliverPageImages();
}

TEST_F(PageDrawingsTest, NoteOpenInTheEditorIsFramedOnEachPageAroundItsFirstPieceThere)
{
    // Two pieces on each of pages 1 and 2; page 3 holds none.
    const QRectF first1(50, 700, 100, 20), second1(50, 650, 300, 20);
    const QRectF first2(60, 500, 200, 20), second2(60, 450, 100, 20);
    // The pieces are listed page by page, so first2 is third in the note; a frame built from the
    // note's first piece would be wrong on page 2.
    const auto edited = note({ piece(1, first1), piece(1, second1), piece(2, first2), piece(2, second2) },
        true, "tarnel-annotation3");
    // Also has a piece on page 1 and is listed before the edited note below, so the frame must
    // follow the editor's note and not the first note on the page.
    const auto other = note({ piece(1, QRectF(300, 300, 50, 50)) }, false, "tarnel-annotation3");
    auto editor = std::make_shared<HighlightViewController>();
    editor->setNote(edited);
    reader->drawingEditor().setEditor(editor);

    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    QList<std::shared_ptr<PDFPageView>> views;
    for (const qint64 page : { 1, 2, 3 }) {
        views << pageView(page);
        views.last()->setBookNotes({ other, edited });
        views.last()->refreshPaintViews();
        views.last()->refreshPaintViews(); // rebuilt, never doubled
    }
    struct Case
    {
        const char *why;
        int index;
        std::optional<QRectF> frame; // page units
    } cases[] = {
        { "page 1: around its first piece there", 0, first1 },
        { "page 2: around the first piece on page 2, not the note's first", 1, first2 },
        { "page 3 holds no piece: no frame", 2, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const PDFPageView &view = *views[c.index];
        // Counts by pointer how often the frame occurs among the subviews. With no frame the
        // pointer is null and matches none of them.
        int extra = 0;
        for (const auto &v : view.subviews())
            extra += v.get() == view.focusNoteView();
        if (!c.frame) {
            EXPECT_EQ(view.focusNoteView(), nullptr);
            EXPECT_EQ(extra, 0);
            continue;
        }
        ASSERT_NE(view.focusNoteView(), nullptr);
        EXPECT_EQ(extra, 1);
        // The last subview is drawn on top.
        EXPECT_EQ(view.subviews().last().get(), view.focusNoteView()) << "above the drawings";
        EXPECT_EQ(view.focusNoteView()->frame(), view.cvtRectToView(*c.frame));
        EXPECT_DOUBLE_EQ(view.focusNoteView()->layer()->borderWidth(), 0.5);
        EXPECT_EQ(view.focusNoteView()->layer()->borderColor(), tint);
    }
    // Checked against plain numbers, since the loop's expected value comes from cvtRectToView
    // itself: 800 - 700 - 20 = 80.
    EXPECT_EQ(views[0]->focusNoteView()->frame(), QRectF(50, 80, 100, 20)) << "y is down in the view";

    // The editor closes: the frame goes at the next refresh.
    reader->drawingEditor().setEditor(nullptr);
    // Taken after the editor is gone but before the refresh, so the count still includes the frame
    // and must drop by exactly one; losing a drawing as well would fail.
    const qsizetype before = views[0]->subviews().size();
    views[0]->refreshPaintViews();
    EXPECT_EQ(views[0]->focusNoteView(), nullptr);
    EXPECT_EQ(views[0]->subviews().size(), before - 1);
}
