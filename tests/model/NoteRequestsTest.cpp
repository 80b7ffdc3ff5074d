// The colour and hashtag requests as the panes post them: every pane writes the same value form,
// and the pane that opens the picker or the editor reads what each of them wrote.
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/NoteColorRequest.h"
#include "model/NoteTagRequest.h"
#include "platform/store/Record.h"

#include "ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

class NoteRequestsTest : public modeltest::StoreTest
{
protected:
    // Stores a note that has nothing but its id, which is enough to recognise it after a request
    // has been read.
    std::shared_ptr<CvBookNote> note(const QString &id)
    {
        return store::recordCast<CvBookNote>(insert(entity::kBookNote, { { attr::kNoteid, id } }));
    }
};

} // namespace

TEST_F(NoteRequestsTest, TheColourPickerReadsTheNotesAndPlaceEveryPanePosts)
{
    const auto a = note("A");
    const auto b = note("B");
    // Stops the test here if a note could not be stored; the tables below put both into requests
    // and the loop calls noteid() on what comes back.
    ASSERT_TRUE(a && b);
    // The address of a local int serves as the view. The test compares the pointer and never looks
    // behind it, so no real view is needed.
    int anchor = 0;
    void *view = &anchor;
    struct Case
    {
        const char *why;
        QVariantMap posted;
        QStringList noteids;
        QRectF rect;
        void *view;
    };
    // The text A equals the id of a stored note and is still dropped: an item has to be a note
    // record, and ids are not looked up.
    const Case kCases[] = {
        { "a list of notes, a rectangle and a view, as the outline and the map post them",
            { { "notes", QVariantList { QVariant::fromValue(a), QVariant::fromValue(b) } },
                { "rect", QRectF(10, 20, 30, 40) }, { "view", QVariant::fromValue(view) } },
            { "A", "B" }, QRectF(10, 20, 30, 40), view },
        { "items that are no notes are left out",
            { { "notes", QVariantList { "A", QVariant::fromValue(a) } } }, { "A" }, QRectF(), nullptr },
        { "nothing given: no notes, so no picker", {}, {}, QRectF(), nullptr },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const NoteColorRequest read = NoteColorRequest::fromMap(c.posted);
        QStringList ids;
        for (const auto &n : read.notes)
            ids << n->noteid();
        EXPECT_EQ(ids, c.noteids);
        EXPECT_EQ(read.rect, c.rect);
        EXPECT_EQ(static_cast<void *>(read.view), c.view);
    }
    // The typed form writes what the outline and the map write by hand.
    const QVariantMap written
        = NoteColorRequest { .notes = { a, b }, .rect = QRectF(10, 20, 30, 40), .view = nullptr }.toMap();
    // QMap returns its keys in ascending order, so the expected list is alphabetical. The view key
    // is written even though the view is null.
    EXPECT_EQ(written.keys(), (QStringList { "notes", "rect", "view" }));
    EXPECT_EQ(written.value("rect").toRectF(), QRectF(10, 20, 30, 40));
}

TEST_F(NoteRequestsTest, TheHashtagEditorReadsTheNoteAndWhereItPoints)
{
    const auto a = note("A");
    ASSERT_TRUE(a);
    struct Case
    {
        const char *why;
        QVariantMap posted;
        bool note;
        // Empty means that no rectangle was posted, which the default QRectF of the colour request
        // cannot tell apart from an empty one.
        std::optional<QRectF> rect;
        bool sender;
    };
    // A value of the wrong type reads as if its key were missing, and one bad value leaves the
    // others intact: with the text here as the rectangle, the note is still read.
    const Case kCases[] = {
        { "the reader posts the note, its menu's sender and the menu's rectangle",
            { { "note", QVariant::fromValue(a) }, { "sender", 7 }, { "rect", QRectF(1, 2, 3, 4) } }, true,
            QRectF(1, 2, 3, 4), true },
        { "the outline and the map post no sender",
            { { "note", QVariant::fromValue(a) }, { "rect", QRectF(5, 6, 7, 8) } }, true, QRectF(5, 6, 7, 8),
            false },
        { "a sender alone: the editor points at it", { { "note", QVariant::fromValue(a) }, { "sender", 7 } },
            true, std::nullopt, true },
        { "a text where the note should be is no note", { { "note", "not a note" } }, false, std::nullopt,
            false },
        { "a text where the rectangle should be is none",
            { { "note", QVariant::fromValue(a) }, { "rect", "here" } }, true, std::nullopt, false },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const NoteTagRequest read = NoteTagRequest::fromMap(c.posted);
        EXPECT_EQ(read.note != nullptr, c.note);
        EXPECT_EQ(read.rect, c.rect);
        // The sender stays a QVariant, so the check asks just whether one was posted; the 7 could
        // be any valid value.
        EXPECT_EQ(read.sender.isValid(), c.sender);
    }
}
