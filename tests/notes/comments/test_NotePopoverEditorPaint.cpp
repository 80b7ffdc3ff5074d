// The comment editor's paint sheet: a painting opens on the paint pad in a 768 x 550 form sheet
// over a cover, handed the item's picture and place (or a link's quoted picture, or a default
// picture for a new one); other kinds open nothing; Close with nothing drawn stores nothing and
// takes the sheet and the cover away.
#include "tests/notes/comments/CommentEditFixture.h"

#include "base/MD5Additions.h"
#include "base/views/CvUIGradientView.h"
#include "drawing/PaintPadViewController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QImage>

using commenttest::CommentWindowTest;

namespace {

using vltest::pngOf;

// Drives the sheet as a user would: open() asks for it and lets the animations run out, and
// tapClose() presses the real button. Both end with settle(), so a test sees the state after the
// transition and not one in the middle.
class PaintSheetTest : public CommentWindowTest
{
protected:
    void TearDown() override
    {
        // The sheet is closed and its animation finished before the base class takes the window
        // down, so nothing is still presented on it.
        NotePopoverEditor::dismiss();
        settle();
        CommentWindowTest::TearDown();
    }
    // Moves the shared animation clock forward instead of waiting, which ends running transitions
    // without real time passing.
    void settle() { ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 2); }
    // A picture stored as a medium; its hash.
    QString stored(QColor color)
    {
        QImage image(40, 30, QImage::Format_ARGB32);
        // The whole picture has one colour, so a test can recognise it by a single pixel at any
        // point.
        image.fill(color);
        const QByteArray png = pngOf(image);
        // The medium is stored under the MD5 of its bytes, the key that items refer to in "paint".
        tool()->setMedia(png, DataMD5Hex(png));
        return DataMD5Hex(png);
    }
    void open(int index, bool toPdf = true, const QString &defaultHash = QString())
    {
        NotePopoverEditor::paintHighlight(
            note, root->view(), pane, QRectF(500, 300, 20, 20), index, toPdf, defaultHash);
        settle();
    }
    void tapClose()
    {
        // value(0) gives a null pointer for an empty list, so a missing button fails the check
        // below instead of crashing.
        ui::BarButtonItem *close = editor().paintPad()->navigationItem()->leftBarButtonItems().value(0).get();
        ASSERT_TRUE(close && close->view());
        // Lays the views out first, because the tap goes to the button's centre in window
        // coordinates and an old frame would send it elsewhere.
        window->layoutTree();
        tap(close->view()->convertRectTo(close->view()->bounds(), nullptr).center());
        settle();
    }
};

} // namespace

TEST_F(PaintSheetTest, APaintingOpensInAFormSheetAndCloseWithNothingDrawnStoresNothing)
{
    const QString hash = stored(Qt::red);
    // The item has a place on a page as well as a picture, so the pad must carry "pdf_rect",
    // "pdf_page" and "hand" along with the image.
    setItems({ QVariantMap { { "type", "PaintNote" }, { "paint", hash }, { "hand", true },
        { "pdf_rect", QRectF(10, 20, 30, 40) }, { "pdf_page", 3 } } });
    open(0, false);
    // The cast gives null both when nothing is presented and when something other than a
    // navigation controller is.
    auto *sheet = dynamic_cast<ui::NavigationController *>(root->presentedViewController());
    ASSERT_TRUE(sheet) << "the root presents the sheet";
    EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    PaintPadViewController *pad = editor().paintPad();
    ASSERT_TRUE(pad);
    EXPECT_EQ(sheet->topViewController(), pad);
    // Two sizes are involved: the sheet is asked to be 550 high, while the pad's own view is 400
    // high.
    EXPECT_EQ(pad->preferredContentSize(), QSizeF(768, 550));
    EXPECT_EQ(pad->view()->frame(), QRectF(0, 0, 768, 400));
    ASSERT_EQ(pad->navigationItem()->leftBarButtonItems().size(), 1);
    EXPECT_EQ(pad->navigationItem()->leftBarButtonItems().first()->title(), "Close");
    EXPECT_TRUE(NotePopoverEditor::editing());
    ASSERT_TRUE(editor().gradientView());
    EXPECT_DOUBLE_EQ(editor().gradientView()->alpha(), 0.4);

    // An item with a PDF rectangle is a page painting, whose paint the pad hands back unchanged.
    bool changed = true;
    const QVariantMap handed = pad->fetchPaintNote(&changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(handed.value("uiImage").value<QImage>().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(handed.value("pdf_rect").toRectF(), QRectF(10, 20, 30, 40));
    EXPECT_EQ(handed.value("pdf_page").toInt(), 3);
    EXPECT_TRUE(handed.value("hand").toBool());

    tapClose();
    EXPECT_FALSE(root->presentedViewController()) << "the sheet went";
    EXPECT_FALSE(NotePopoverEditor::editing());
    EXPECT_FALSE(editor().gradientView());
    // The pane hears just that editing is over. An "image" message here would mean that closing
    // had saved the picture again.
    EXPECT_EQ(pane->heard, QStringList { "editOver" });
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo()) << "nothing drawn, nothing stored";
}

TEST_F(PaintSheetTest, WhatThePadIsHandedByKind)
{
    const QString red = stored(Qt::red), blue = stored(Qt::blue);
    // One row: the note's items, the index asked for and the default picture, then whether a pad
    // opens and which colour it is handed.
    struct Case
    {
        const char *why;
        QVariantList items;
        int index;
        // Given in one row, where the index is -1 and there is no item to take a picture from.
        QString defaultHash;
        bool opens;
        QColor picture; // invalid: none handed
    };
    // The rows cover both sides of the choice: an existing item opens only if it holds a picture,
    // directly or quoted in a link, while an index outside the list opens a pad for a new
    // painting.
    const Case kCases[] = {
        { "a link's quoted picture",
            { QVariantMap { { "type", "LinkNote" }, { "noteid", "X" },
                { "q_hpic", QVariantMap { { "paint", blue } } } } },
            0, {}, true, Qt::blue },
        { "a text item opens nothing", { QVariantMap { { "type", "TextNote" }, { "text", "t" } } }, 0, {},
            false, {} },
        { "a link without a picture opens nothing",
            { QVariantMap { { "type", "LinkNote" }, { "noteid", "X" } } }, 0, {}, false, {} },
        { "a new painting from the default picture", {}, -1, red, true, Qt::red },
        { "a new painting past the end, blank", {}, 5, {}, true, {} },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        setItems(c.items);
        open(c.index, true, c.defaultHash);
        // An ASSERT, because the block below uses the pad and must not run with a null one.
        ASSERT_EQ(editor().paintPad() != nullptr, c.opens);
        EXPECT_EQ(NotePopoverEditor::editing(), c.opens);
        if (c.opens) {
            // A caller that does not need to know whether the drawing changed may pass null.
            const QVariantMap handed = editor().paintPad()->fetchPaintNote(nullptr);
            EXPECT_EQ(handed.contains("uiImage"), c.picture.isValid());
            if (c.picture.isValid())
                EXPECT_EQ(handed.value("uiImage").value<QImage>().pixelColor(1, 1), c.picture);
            const bool existing = c.index >= 0 && c.index < c.items.size();
            // For a new painting the editor points at the place the item would get: index 5 or -1
            // on an empty list both become 0.
            EXPECT_EQ(editor().currentNoteLinkIndex(), existing ? c.index : int(c.items.size()));
        }
        // Also called after rows that opened nothing, so each row starts with no sheet on the
        // root.
        NotePopoverEditor::dismiss();
        settle();
        EXPECT_FALSE(root->presentedViewController());
    }
}
