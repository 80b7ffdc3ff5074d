#pragma once
// What an edit changed, as the panes are told after its commit: EditCommit posts it once, as
// RefreshAfterDBChange, when the edit says what it changed (EditCommit::announce). The observers
// read it back with from() instead of picking keys out of the notice themselves.
//
// The notice's keys, kept for the observers of every pane:
//   "topicid"  - the notebook changed (empty: any notebook may have changed);
//   "note"     - the one note changed, when a pane reloads only it;
//   "noupdate" - the panes keep their scroll place and selection (a review's rating);
//   "changed"  - the kinds below, or-ed.
#include <QString>
#include <QVariantMap>

#include <memory>

class CvBookNote;

struct StoreChange
{
    enum Kind : unsigned {
        Note = 1, // a note's text, look or place on its page
        Notebook = 2, // notes added to or removed from a notebook, or its own fields
        Tree = 4, // child lists: notes moved, grouped or merged
        Review = 8, // review rows: ratings, cards entering or leaving review
    };

    StoreChange(unsigned kinds = 0, QString topicId = {}, std::shared_ptr<CvBookNote> note = {},
        bool noUpdate = false)
        : kinds(kinds)
        , topicId(std::move(topicId))
        , note(std::move(note))
        , noUpdate(noUpdate)
    {
    }

    unsigned kinds = 0;
    QString topicId;
    std::shared_ptr<CvBookNote> note;
    bool noUpdate = false;

    bool has(Kind kind) const { return (kinds & kind) != 0; }
    // The notice's user information.
    QVariantMap userInfo() const;
    // The change a notice carries (a notice posted without "changed" counts as any kind).
    static StoreChange from(const QVariantMap &userInfo);
};
