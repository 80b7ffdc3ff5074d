// The node menu's Link and Cut on the pane's map: the map hands them to the pane that shows it, so
// the clicked node's note link (beside its text), or its cut link, is on the clipboard.
#include "notebook/NotebookPaneFixture.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

class NotebookPaneMapMenuTest : public NotebookPaneTest
{
protected:
    void SetUp() override
    {
        NotebookPaneTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().setInteger(1, NoteSearchViewController::kNoteViewModeKey);
        ui::Pasteboard::generalPasteboard()->setString(QStringLiteral("before"));
    }
    void TearDown() override
    {
        // The view mode is a setting: the next case in this process starts on the outline again.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            NoteSearchViewController::kNoteViewModeKey);
        NotebookPaneTest::TearDown();
    }
    // The pane on the map; `id`'s node selected, as a click on it that opens its menu selects it.
    MindMapCanvas &mapWithSelected(const QString &id)
    {
        NoteSearchViewController &p = open(800);
        advance(1000);
        MindMapCanvas *canvas = p.mindmapView();
        EXPECT_NE(canvas, nullptr);
        for (const auto &node : canvas->notes())
            if (node->noteid() == id)
                canvas->setSelViewLst({ { node, nullptr } });
        EXPECT_EQ(canvas->selViewLst().size(), 1);
        return *canvas;
    }
};

} // namespace

TEST_F(NotebookPaneMapMenuTest, TheNodeMenusLinkAndCutPutTheNoteOnTheClipboard)
{
    const struct
    {
        const char *why;
        bool cut;
        const char *link;
        const char *text; // the plain text beside it; null: none
    } kCases[] = {
        { "Link: the note's link beside its title", false, "revuvivudivud://note/n2", "Elm" },
        { "Cut: the note's cut link alone", true, "revuvivudivud://notecut/n2", nullptr },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        MindMapCanvas &canvas = mapWithSelected(QStringLiteral("n2"));
        if (c.cut)
            canvas.moveNoteTo();
        else
            canvas.linkNoteTo();
        const QList<QVariantMap> items = ui::Pasteboard::generalPasteboard()->items();
        ASSERT_EQ(items.size(), 1) << "the clicked node's note alone";
        EXPECT_EQ(items.first().value(ui::PasteboardType::kNoteLink).toByteArray(), c.link);
        const QString text
            = QString::fromUtf8(items.first().value(ui::PasteboardType::kUTF8PlainText).toByteArray());
        if (c.text)
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.text))) << text.toStdString();
        else
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    }
}
