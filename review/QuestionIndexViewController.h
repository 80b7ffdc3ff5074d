#pragma once
// The question settings of a flashcard note: which of the note's parts (its title, its excerpt or
// one of its comments) the front of its card asks. One row per part; the selected row is the
// question, and with none chosen the automatic part (the first the note has) is selected. Save
// stores the choice as the note's question index (0 when it is the automatic part) in one undo
// step, on disk before the screen goes; Close leaves the note as it was.
// A picture question (several parts, or masks over them) is not built: a note that holds one
// keeps it until another part is saved as its question.
// Thread contract: main thread only.
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <memory>

class CvBookNote;
namespace ui {
class TableView;
}

class QuestionIndexViewController : public ui::ViewController,
                                    private ui::TableViewDataSource,
                                    private ui::TableViewDelegate
{
public:
    static constexpr qreal kRowHeight = 80;

    QuestionIndexViewController();
    ~QuestionIndexViewController() override;

    void setNote(const std::shared_ptr<CvBookNote> &note);
    const std::shared_ptr<CvBookNote> &note() const { return m_note; }
    ui::TableView *tableView() const { return m_tableView.get(); }

    // The row of each part (row r shows part r + 1), and whether a row shows (a part that is
    // missing, empty, a link to another note or the picture question has no row).
    int rowCount() const;
    bool rowShows(int row) const;
    // The row that shows selected now (the stored question, else the automatic part), or -1.
    int selectedRow() const;
    // The Save and Close buttons.
    void saveQuestion();
    void dismissModalViewController();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void selectInitialRow();

    std::shared_ptr<CvBookNote> m_note;
    std::shared_ptr<ui::TableView> m_tableView;
};
