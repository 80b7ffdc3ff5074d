#pragma once
// The tag tree of the library: its rows (infoLst), the tag-selecting mode in which the rows show
// and change the tags of the selected books and notebooks. A stand-in until the tree is built: it
// keeps what it is given, records its calls (CallTrace), shows nothing, and its rows are what a
// test gives it.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QList>
#include <QVariant>
#include <memory>
#include <optional>

class CvRecord;

class CvBookTagTableView : public ui::View
{
public:
    CvBookTagTableView();

    // The rows of the tree, one entry per visible row.
    QVariantList infoLst() const { return m_infoLst; }
    // Stand-in state: the rows the tree would show.
    void setInfoLst(const QVariantList &rows) { m_infoLst = rows; }

    bool tagsSelecting() const { return m_tagsSelecting; }
    void setTagsSelecting(bool selecting);
    // The books and notebooks whose tags the rows show; unset (no selection) differs from empty.
    const std::optional<QList<std::shared_ptr<CvRecord>>> &selectedBooks() const { return m_selectedBooks; }
    void setSelectedBooks(const std::optional<QList<std::shared_ptr<CvRecord>>> &records);
    // Reloads the rows from the store.
    void loadTags();
    // Marks the rows of the tags the selection carries (or the current filter).
    void refreshSelection();

private:
    QVariantList m_infoLst;
    bool m_tagsSelecting = false;
    std::optional<QList<std::shared_ptr<CvRecord>>> m_selectedBooks;
};
