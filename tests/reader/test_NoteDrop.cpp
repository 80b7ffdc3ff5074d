// Drops onto a note on their own, over a stand-in reader with no selection: only the active reader
// takes a drop, and dropped text names an empty note, on disk when the call returns.
#include "reader/NoteDrop.h"

#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/Notification.h"
#include "reader/ReaderHosts.h"

#include <gtest/gtest.h>

namespace {

struct StandInReader : NoteDrop::Reader
{
    // Keeps a reference to the fixture's flag, not a copy. The drop object is built once, and the
    // test switches the reader between active and inactive afterwards.
    explicit StandInReader(const bool &activeFlag)
        : active(activeFlag)
    {
    }
    bool isActiveReader() const override { return active; }
    QString topicId() const override { return QStringLiteral("T1"); }
    std::shared_ptr<CvBookNote> focusNote() const override { return nullptr; }
    std::shared_ptr<CvBookNote> highlightFromSelection() override { return nullptr; }
    QString authorOfEdit(const CvBookNote *) const override { return {}; }

    const bool &active;
};

class NoteDropTest : public modeltest::StoreTest
{
protected:
    // Inserts a note without a title and commits it, so the note is on disk before the drop and
    // can be read back even when the drop is refused.
    std::shared_ptr<CvBookNote> storedNote(const QString &noteid)
    {
        EditCommit edit;
        auto note = store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"),
            { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), QStringLiteral("T1") } }));
        edit.commit();
        return note;
    }

    bool active = false;
    const char tag = 0; // the reader
    ReaderHosts hosts;
    // Comes after the flag and the hosts, which its initialiser refers to.
    NoteDrop drop { std::make_unique<StandInReader>(active), hosts, &tag };
};

TEST_F(NoteDropTest, OnlyTheActiveReaderTakesADropAndTextNamesAnEmptyNote)
{
    for (const bool isActive : { false, true }) {
        SCOPED_TRACE(isActive ? "the active reader" : "another reader");
        active = isActive;
        // Each pass has its own note, so the second starts with an empty title whatever the first
        // did.
        const QString id = isActive ? QStringLiteral("N2") : QStringLiteral("N1");
        const auto note = storedNote(id);
        // The space and the line break around the text must be trimmed: " A title\n" becomes "A
        // title".
        const QVariantMap items { { QStringLiteral("strings"),
            QStringList { QStringLiteral(" A title\n") } } };
        drop.dragToNote(fnd::Notification(QStringLiteral("DragToNote"), nullptr,
            { { QStringLiteral("note"), QVariant::fromValue(note) },
                { QStringLiteral("draggingItems"), items } }));
        // Reads the stored record, not the object in hand, so a title that was set but not saved
        // would fail.
        const auto onDisk = store::recordCast<CvBookNote>(noteOnDisk(id));
        ASSERT_NE(onDisk, nullptr);
        EXPECT_EQ(onDisk->notetitle(), isActive ? QStringLiteral("A title") : QString());
    }
}

} // namespace
