#pragma once
// What the shelf's notes list asks of the study workspace and the shelf, which this folder cannot
// include: the notebook pane's studies over given notebooks under a filter text, the reader pane's
// Anki export and notebook chooser, the hashtag suggestions and the shelf's due count. The owner of
// both installs it on the list; tests install a fake.
// Thread contract: main thread only.
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

class CvBookNote;
namespace ui {
class View;
class ViewController;
} // namespace ui

class HomeNotesHost
{
public:
    virtual ~HomeNotesHost() = default;
    // Each puts `text` into the notebook pane's filter field and makes the pane span `topicids`,
    // then: the question-and-answer study of the cards listed; the review (browsing) of them; the
    // reader pane's Anki export dialog for them, shown at `sender`.
    virtual void studyInNotebookPane(const QString &text, const QStringList &topicids) = 0;
    virtual void reviewInNotebookPane(const QString &text, const QStringList &topicids) = 0;
    virtual void exportAnkiInNotebookPane(const QString &text, const QStringList &topicids, ui::View *sender)
        = 0;
    // The notebook chooser at `windowRect`, to copy `notes` into the notebook chosen there.
    virtual void copyToNotebook(const QRectF &windowRect, const QList<std::shared_ptr<CvBookNote>> &notes)
        = 0;
    // The reader pane's suggestion list filled with `hashtags` (it posts "InputSuggestion" {"text"}
    // when one is picked); null when there is none to show.
    virtual std::shared_ptr<ui::ViewController> hashtagSuggestions(const QStringList &hashtags) = 0;
    // The library's hashtags ("corvane_hashtags").
    virtual QStringList libraryHashtags() const = 0;
    // The flashcards of the whole library due today, as the shelf counted them last.
    virtual int dueCount() const = 0;
};
