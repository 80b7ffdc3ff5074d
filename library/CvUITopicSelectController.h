#pragma once
// The shelf's notebook chooser.
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing. What the clone pane's callers set on it is kept, and choosing a
// notebook copies the given notes into it, as the real chooser does, then posts DismissClone.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class CvBookNote;

class CvUITopicSelectController : public ui::ViewController
{
public:
    CvUITopicSelectController();
    // Reloads the notebook list in its sort order.
    void updateSort();
    // Retitles the chooser's tags button after the library's tag filter.
    void refreshTagButton();

    // ---- What the chooser is opened with ----------------------------------------------------------
    QString currentTopic() const { return m_currentTopic; }
    void setCurrentTopic(const QString &topicid) { m_currentTopic = topicid; }
    // The search field's text (the stand-in has no field).
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text) { m_searchText = text; }
    // The books listed first: {offset, count, localbookmd5} each.
    QVariantList books() const { return m_books; }
    void setBooks(const QVariantList &books) { m_books = books; }
    // The notes to copy into the chosen notebook (empty: none).
    const QList<std::shared_ptr<CvBookNote>> &notes() const { return m_notes; }
    void setNotes(QList<std::shared_ptr<CvBookNote>> notes) { m_notes = std::move(notes); }
    // The file to import into the chosen notebook (empty: none).
    QString importURL() const { return m_importURL; }
    void setImportURL(const QString &path) { m_importURL = path; }
    // {topicid} of the notebook the chooser was opened from (empty: none).
    QVariantList topicInfoList() const { return m_topicInfoList; }
    void setTopicInfoList(const QVariantList &list) { m_topicInfoList = list; }
    // Lists the notebooks matching `filter`; answers how many (recorded).
    int loadTopics(const QString &filter);

    // The user chose the notebook `topicid`: the given notes are copied into it in one undo step
    // "cloneNotes" (on disk, the notebook marked for sync), RefreshAfterDBChange {topicid} is
    // posted, then DismissClone. A file to import is not read by the stand-in (recorded).
    void chooseTopic(const QString &topicid);

private:
    QString m_currentTopic;
    QString m_searchText;
    QVariantList m_books;
    QList<std::shared_ptr<CvBookNote>> m_notes;
    QString m_importURL;
    QVariantList m_topicInfoList;
};
