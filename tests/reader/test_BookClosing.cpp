// Closing the reader's book: what runs over its pages ends and what was made on them is kept,
// before each part forgets the book.
#include "reader/HighlightFixture.h"
#include "reader/ReaderDocument.h"

#include "base/views/LassoView.h"
#include "model/CvModelTool.h"
#include "reader/PageSelection.h"
#include "reader/ReaderLasso.h"

using namespace vltest;

class BookClosingTest : public HighlightTest
{
};

// Closing with a drawing open stores what was drawn: test_display_DrawingEditor.cpp (it needs
// OpenGL).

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
