// The card editor's comment side without the editor page: the note line's delayed title entry.
#include "NoteEditFixture.h"

#include "model/ModelNotifications.h"
#include "notes/TitleEditView.h"

using vltest::NoteEditTest;

TEST_F(NoteEditTest, AddTitleEditsTheTitleHalfASecondAfterTheLastRequestOnEditableNotes)
{
    makeNotebook(2);
    post(notif::kPopupEditNote,
        { { "note", QVariant::fromValue(tool()->getNoteFromId("n1")) }, { "hasNoteLine", true } });
    ASSERT_TRUE(line->noteEditView());
    NoteEditView &editor = *line->noteEditView();
    // The notes whose title editor lies over the window; each is closed once seen.
    const auto takeTitleEditors = [&] {
        QStringList notes;
        const auto views = window->subviews(); // a copy: closing changes the list
        for (const auto &view : views) {
            if (auto *overlay = dynamic_cast<TitleEditView *>(view.get())) {
                notes << overlay->note()->noteid();
                overlay->removeFromSuperview();
            }
        }
        editor.noteEditor()->editOver();
        return notes;
    };
    struct Case
    {
        const char *why;
        bool editable;
        QList<int> requestsAtMs; // addTitle calls, at these times from the start
        int checkAtMs;
        QStringList edited;
    };
    const Case kCases[] = {
        { "a note that may not be edited", false, { 0 }, 600, {} },
        { "half a second after the request", true, { 0 }, 500, { "n1" } },
        { "not before", true, { 0 }, 499, {} },
        { "two requests within half a second run once", true, { 0, 300 }, 800, { "n1" } },
        { "the later one counts", true, { 0, 300 }, 700, {} },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        editability.editable = c.editable;
        int now = 0;
        for (int at : c.requestsAtMs) {
            fnd::Clock::advance(at - now);
            now = at;
            editor.addTitle();
        }
        fnd::Clock::advance(c.checkAtMs - now);
        EXPECT_EQ(takeTitleEditors(), c.edited);
        fnd::Clock::advance(2000); // whatever is pending runs before the next case
        takeTitleEditors();
    }
    EXPECT_FALSE(editor.autoCloseMode()) << "only a text entry closes the card by itself";
}
