// Closing the reader's book: what runs over its pages ends and what was made on them is kept,
// before each part forgets the book.
#include "reader/HighlightFixture.h"
#include "reader/ReaderDocument.h"

#include "base/views/LassoView.h"
#include "drawing/HighlightViewController.h"
#include "model/CvModelTool.h"
#include "reader/DrawingEditor.h"
#include "reader/PageSelection.h"
#include "reader/ReaderLasso.h"

#include <QImage>

using namespace vltest;

class BookClosingTest : public HighlightTest
{
};

TEST_F(BookClosingTest, ClosingStoresWhatWasDrawnAndEndsTheSelection)
{
    showPages();
    const int notesBefore = tool()->getNoteCount(QStringLiteral("T1"), QString::fromLatin1(kBook));
    reader->drawingEditor().editHighlight(nullptr);
    const auto editor = reader->highlightViewController();
    ASSERT_TRUE(editor);
    QList<HighlightObject> objects = editor->highlightObjectList();
    ASSERT_FALSE(objects.isEmpty());
    QImage stroke(QSize(40, 20), QImage::Format_ARGB32_Premultiplied);
    stroke.fill(Qt::red);
    objects.first().paintNote
        = { { QStringLiteral("uiImage"), stroke }, { QStringLiteral("pdf_rect"), QRectF(200, 300, 40, 20) },
              { QStringLiteral("pdf_page"), objects.first().pdfPageNo } };
    editor->setDrawn(objects, true);
    reader->pageSelection().setPDFSelectionAtPoint(3, QPointF(120, 480));
    ASSERT_TRUE(reader->pdfSelectionLst().has_value()) << "a selection on the page";
    const int editingEnded = pane->editingEnded;

    reader->closeBook();
    EXPECT_FALSE(reader->highlightViewController()) << "the editor is gone from over the pages";
    EXPECT_FALSE(editor->view()->superview());
    EXPECT_FALSE(reader->pdfSelectionLst().has_value()) << "no selection outlives its book";
    EXPECT_EQ(pane->editingEnded, editingEnded + 1) << "the note line edits no card of the closed book";
    EXPECT_EQ(tool()->getNoteCount(QStringLiteral("T1"), QString::fromLatin1(kBook)), notesBefore + 1)
        << "what was drawn is kept as a note of the closed book";
}

TEST_F(BookClosingTest, ALassoAndAnEmptyFocusNoteGoWithTheirBookAndTheNotebookHidesItsHighlights)
{
    showPages();
    hideHighlightsInNotebook(true);
    const auto empty = storedNote(3, 1, { { QStringLiteral("highlight_style"), QString() } });
    ASSERT_TRUE(tool()->savedb());
    reader->setPdfFocusNote(empty);
    const QPointF origin = reader->view()->bounds().topLeft();
    reader->lasso().lassoPress(origin + QPointF(100, 100));
    reader->lasso().lassoMove(origin + QPointF(300, 100));
    const std::shared_ptr<LassoView> lasso = reader->lasso().lassoView();
    ASSERT_TRUE(lasso) << "a lasso is being drawn";
    host.calls.clear();
    reader->closeBook();
    EXPECT_FALSE(reader->lasso().lassoView()) << "the lasso is dropped with its book";
    EXPECT_FALSE(lasso->superview()) << "and its overlay is off the screen";
    EXPECT_TRUE(host.calls.contains(QStringLiteral("hideHighlights 1 0")))
        << "the notebook pane hides its highlight-only notes without a refresh";
    settle();
    EXPECT_FALSE(diskNote(empty->noteid())) << "the empty note did not outlive its book";
}
