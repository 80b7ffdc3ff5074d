#pragma once
// The reader pane as the note line asks it, as tests need it: settable answers (the reader's
// view, its focus note, its modes, the open PDF's pages and their renders), and what the cards and
// the column's gestures asked of it, kept in order. Out of the box the pane shows the column and
// no reader shows a document: no view, no focus note, no PDF, no notebook, no suggestion list.
#include "model/CvBookNote.h"
#include "notes/CvInputSuggestionController.h"
#include "notes/NoteLineHost.h"
#include "platform/foundation/Operation.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vltest {

class FakeNoteLineHost : public NoteLineHost
{
public:
    ui::View *noteLineReaderView() const override { return reader; }
    QString noteLineFocusNoteId() const override { return focusId; }
    bool noteLineForumMode() const override { return forum; }
    bool noteLineSyncMode() const override { return sync; }
    int noteLineNotemode() const override { return notemode; }
    bool noteLineDrawingMode() const override { return drawing; }
    QString noteLineCurrTopicId() const override { return topicId; }
    QString noteLineAuthorOfEdit(const CvBookNote &) const override { return author; }
    void noteLineRefreshNow() override { ++refreshes; }
    void noteLineRefreshAsync(double delay) override { asyncRefreshes << delay; }
    void noteLineDropEmptyFocusNote() override { ++focusDrops; }
    std::shared_ptr<CvInputSuggestionController> noteLineSuggestionController() const override
    {
        return suggestions;
    }
    void noteLineToggleBar() override { ++barToggles; }
    std::shared_ptr<CvBookNote> noteLineAddPageNote(const QPointF &windowPoint) override
    {
        pageNoteAsks << windowPoint;
        return nullptr;
    }

    void noteLineSetFocusNote(const std::shared_ptr<CvBookNote> &note) override { focusNote = note; }
    void noteLineOpenPdfPage(int pageNo) override { openedPages << pageNo; }
    std::optional<PdfPageBox> noteLinePdfPage(int pageNo) const override
    {
        if (pageNo < 1 || pageNo > pages.size())
            return std::nullopt;
        return pages.at(pageNo - 1);
    }
    void noteLineRenderPdfPage(
        int pageNo, const QSizeF &pixels, std::function<void(const QImage &)> done) override
    {
        renders << qMakePair(pageNo, pixels);
        if (render)
            done(render(pageNo, pixels));
    }
    void noteLineAddLinkOperation(const std::shared_ptr<fnd::Operation> &operation) override
    {
        linkOperations.push_back(operation);
    }
    bool noteLineBrowserShown() const override { return browserShown; }
    QVariantMap noteLineUserGroupMap() const override { return groupMap; }

    ui::View *reader = nullptr;
    // What the cards asked and are answered.
    std::shared_ptr<CvBookNote> focusNote;
    QList<int> openedPages;
    QList<PdfPageBox> pages; // the open PDF's pages, from page 1
    QList<QPair<int, QSizeF>> renders;
    std::function<QImage(int pageNo, const QSizeF &pixels)> render; // null: renders stay pending
    std::vector<std::shared_ptr<fnd::Operation>> linkOperations; // queued, never run
    bool browserShown = false;
    QVariantMap groupMap;
    QString topicId;
    QString author;
    int refreshes = 0;
    QList<double> asyncRefreshes;
    int focusDrops = 0;
    std::shared_ptr<CvInputSuggestionController> suggestions;
    int barToggles = 0;
    QList<QPointF> pageNoteAsks; // window points the column asked a page note at
    QString focusId;
    bool forum = false;
    bool sync = false;
    bool drawing = false;
    int notemode = 1;
};

} // namespace vltest
