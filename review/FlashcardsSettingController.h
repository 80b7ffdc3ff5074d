#pragma once
// The flashcard filter and settings panel of a notebook: four command buttons, full-width rows
// stacked from the top ("Q/A", "Review", the speech button, "Spaced repetition", the last only while
// cards of the workspace are due, with the due count in a badge), which the pane that shows it
// carries out (FlashcardsSettingCommands), and below them the filter list. Opened from the search
// bar's bookmark button (search-bookmark mode) it shows the filter list alone.
//
// The filter list, always editing with multiple selection, has four sections: "Q & A" (question
// cards only), the notebook's hashtags, the notebook's books (a book the notebook has no notes of is
// 0 high and cannot be chosen) and the sixteen highlight colours. Every choice writes the pane's
// filter text anew, one word per group, alternatives joined by "|":
//   "#QA#" "###COLOR2|###COLORA" "#Definition" "###BOOK0|###BOOK1"
// and showing the panel selects the rows that the pane's filter text names.
// Thread contract: main thread only.
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class FlashcardsSettingCommands;
namespace ui {
class BadgeView;
class Button;
class TableView;
} // namespace ui

class FlashcardsSettingController : public ui::ViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate
{
public:
    FlashcardsSettingController();
    ~FlashcardsSettingController() override;

    // Who carries the commands out and holds the filter text (null: nothing happens).
    void setCommands(FlashcardsSettingCommands *commands) { m_commands = commands; }
    // The notebook whose filters are offered: its hashtags (the library's without one) and books.
    void setCurrTopic(const QString &topicid);
    QString currTopic() const { return m_currTopic; }
    // True: only the filter list shows; false: the commands too.
    void setSearchBookMarkMode(bool bookMarkMode);
    bool searchBookMarkMode() const { return m_searchBookMarkMode; }
    // The hashtags the panel lists, sorted ignoring case, and the notebook's books (index 0 the
    // main book).
    QStringList hashtagList() const { return m_hashtagList; }
    QStringList bookmd5List() const { return m_bookmd5List; }

    // Selects the rows the tokens of `text` name (nothing is written back).
    void updateFromText(const QString &text);
    // Writes the selected rows as the pane's filter text, which the pane lists at once.
    void updateSearch();
    // Rebuilds the badge of the spaced-repetition button.
    void refreshDueCount();

    // The command buttons in their order from the top (null before the view loads).
    enum Command { StudyCommand, ReviewCommand, SpeechCommand, RepetitionCommand };
    ui::Button *commandButton(Command command) const { return m_buttons[command].get(); }
    ui::TableView *tableView() const { return m_tableView.get(); }
    ui::BadgeView *badge() const { return m_badge.get(); }

    enum Section { QASection, TagSection, BookSection, ColorSection };
    static constexpr int kColorCount = 16;
    // The buttons' height and the font sizes of the first button and of the others.
    static constexpr qreal kButtonHeight = 50;
    static constexpr qreal kStudyFontSize = 16;
    static constexpr qreal kFontSize = 15;
    static constexpr qreal kRowHeight = 44;
    static constexpr qreal kColorRowHeight = 30;
    static constexpr qreal kHeaderHeight = 30;

    void loadView() override;
    // The speech button's title follows the reading, the selection the pane's filter text, the
    // repetition button the due cards.
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // ---- The filter list ---------------------------------------------------------------------
    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForHeaderInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView *tableView, int section) override;
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didDeselectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

private:
    void applyTheme();
    void updateButtons();
    // Whether the notebook has notes of the book at `row` of the book list.
    bool bookHasNotes(int row) const;
    void select(int section, int row);

    FlashcardsSettingCommands *m_commands = nullptr;
    QString m_currTopic;
    bool m_searchBookMarkMode = false;
    QStringList m_hashtagList;
    QStringList m_bookmd5List;
    QList<bool> m_bookHasNotes;
    std::array<std::shared_ptr<ui::Button>, 4> m_buttons;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_lineView;
    std::shared_ptr<ui::BadgeView> m_badge;
};
