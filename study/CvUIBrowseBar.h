#pragma once
// The reader pane's controls for finding the way in a book, a stand-in for the navigation bar's
// back and forward buttons, search bar and mark buttons until the pane is built: a strip with the
// back and forward buttons, the search field, the bookmark button and the new-note button, and
// above the field, while a search has hits, the list of the hits (one opaque row per hit: the
// words around it, marked, and its page). The pane places the strip in a row above its tool bar
// and tells it what to enable and list; the strip only forwards what the user does.
// Its look is CvUIBrowseBarStyle's.
// Thread contract: main thread only.
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/uikit/View.h"
#include "reader/SearchRecord.h"
#include "study/CvUIBrowseBarStyle.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace ui {
class Button;
class TextField;
} // namespace ui

class CvUIBrowseBar : public ui::View, public ui::TextFieldDelegate
{
public:
    // At most this many hits are listed; the search's result view keeps them all.
    static constexpr int kMaxRows = 8;

    explicit CvUIBrowseBar(const QRectF &frame = {});
    ~CvUIBrowseBar() override;

    // What the controls do: the two history buttons, Return in the search field (with its text),
    // a hit picked in the list (its record), the bookmark button and the new-note button.
    struct Actions
    {
        std::function<void()> back;
        std::function<void()> forward;
        std::function<void(const QString &text)> search;
        std::function<void(const SearchRecord &hit)> pick;
        std::function<void()> bookmark;
        std::function<void()> newNote;
    };
    void setActions(Actions actions) { m_actions = std::move(actions); }

    // browseHistoryChanged's counts: each button is enabled while its list has records.
    void setHistoryCounts(int back, int forward);
    // The records to list; an empty list hides the list. The strip grows to hold
    // the rows, so the pane places it again afterwards (sizeThatFits).
    void setHits(const QList<SearchRecord> &hits);
    int hitCount() const { return int(m_rows.size()); }

    const std::shared_ptr<ui::Button> &backButton() const { return m_back; }
    const std::shared_ptr<ui::Button> &forwardButton() const { return m_forward; }
    const std::shared_ptr<ui::TextField> &searchField() const { return m_field; }
    const std::shared_ptr<ui::Button> &bookmarkButton() const { return m_bookmark; }
    const std::shared_ptr<ui::Button> &newNoteButton() const { return m_newNote; }

    const CvUIBrowseBarStyle &style() const { return m_style; }

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void layoutSubviews() override;
    // Return runs the search action with the field's text.
    bool textFieldShouldReturn(ui::TextField *textField) override;

private:
    std::shared_ptr<ui::Button> makeButton(const QString &title);

    const CvUIBrowseBarStyle m_style; // first: the buttons are made with it
    std::shared_ptr<ui::Button> m_back;
    std::shared_ptr<ui::Button> m_forward;
    std::shared_ptr<ui::TextField> m_field;
    std::shared_ptr<ui::Button> m_bookmark;
    std::shared_ptr<ui::Button> m_newNote;
    QList<std::shared_ptr<ui::Button>> m_rows;
    Actions m_actions;
};
