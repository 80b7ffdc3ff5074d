#pragma once
// The note line as a reader sees it: a review state the test sets, no inline editing, and every
// hand-over of entries kept in order. installOn() makes it the reader's note line host and leaves
// its other hosts as they are.
#include "reader/BookViewController.h"
#include "reader/ReaderHosts.h"
#include "reader/ReaderNoteLineLink.h"

namespace vltest {

class FakeNoteLineLink : public ReaderNoteLineLink
{
public:
    struct Update
    {
        QList<NoteLineEntry> entries;
        bool notesDirty = false;
    };

    void installOn(BookViewController &reader)
    {
        ReaderHosts hosts = reader.hosts();
        hosts.noteLine = this;
        reader.setHosts(hosts);
    }

    void showNoteLineEntries(const QList<NoteLineEntry> &entries, bool notesDirty) override
    {
        updates.append({ entries, notesDirty });
    }
    bool noteLineReviewing() const override { return reviewing; }
    std::shared_ptr<CvBookNote> noteLineEditingNote() const override { return nullptr; }
    void appendToNoteLineComment(const QString &) override { }

    // The notesDirty flag of every hand-over so far.
    QList<bool> dirtyFlags() const
    {
        QList<bool> out;
        for (const Update &u : updates)
            out << u.notesDirty;
        return out;
    }

    bool reviewing = false;
    QList<Update> updates;
};

} // namespace vltest
