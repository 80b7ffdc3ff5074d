#pragma once
// The question settings of a flashcard note: which of the note's parts (its title, its excerpt or
// its comments) the front of its card asks. One row per part, ticked for the question; with none
// ticked the automatic part (the first the note has) is ticked again half a second later. Beside
// the rows (or below them on a narrow screen) the mask editor shows the ticked parts as one
// picture on which the user covers regions with masks.
// Save stores one part as the note's question index (0 for the automatic part); several parts, or
// any masks, as a picture question: the picture with the masks blurred in, kept as media, and an
// item at the end of the comments that names the parts and holds the masks, which the question
// index then points to. Either is one undo step, on disk before the screen goes. When no picture
// can be drawn nothing is saved: the screen stays and says why. Close leaves the note as it was.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QSizeF>

#include <memory>

class CvBookNote;
class MaskEditController;
namespace ui {
class AlertController;
class TableView;
}

class QuestionIndexViewController : public ui::ViewController,
                                    private ui::TableViewDataSource,
                                    private ui::TableViewDelegate
{
public:
    static constexpr qreal kRowHeight = 80;
    // After the last tick goes, the automatic part is ticked again this much later.
    static constexpr int kCheckSelectDelayMs = 500;
    static constexpr int kFirstPictureDelayMs = 200;

    QuestionIndexViewController();
    ~QuestionIndexViewController() override;

    void setNote(const std::shared_ptr<CvBookNote> &note);
    const std::shared_ptr<CvBookNote> &note() const { return m_note; }
    ui::TableView *tableView() const { return m_tableView.get(); }
    MaskEditController *maskController() const { return m_maskController.get(); }

    // The row of each part (row r shows part r + 1), and whether a row shows (a part that is
    // missing, empty, a link to another note or the picture question has no row).
    int rowCount() const;
    bool rowShows(int row) const;
    // The first ticked row, or -1; all ticked rows, ascending.
    int selectedRow() const;
    QList<int> selectedRows() const;
    // The Save and Close buttons.
    void saveQuestion();
    void dismissModalViewController();
    // The alert that says why Save stored nothing (while it shows).
    ui::AlertController *saveFailureAlert() const { return m_saveFailureAlert.get(); }

    // The ticked parts (else the automatic one) as one picture; null when the note has none.
    QImage questionBackgroundImage() const;
    // That picture in the default theme with the masks blurred in and outlined: what is stored.
    QImage questionImage() const;
    // Hands the picture of the ticked parts, over the notebook colour, to the mask editor.
    void updateQuestionImage();
    // Ticks the automatic part when nothing is ticked.
    void checkSelect();
    // The size a note takes drawn as a map node `width` wide.
    static QSizeF getSizeOfNote(const std::shared_ptr<CvBookNote> &note, qreal width);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didDeselectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void selectInitialRows();
    void selectRow(int row);
    // Stores the picture question; false when no picture could be drawn (nothing stored).
    bool savePictureQuestion(CvBookNote &note, const QList<int> &rows);
    void saveSinglePart(CvBookNote &note, const QList<int> &rows);
    void tellNothingSaved();

    std::shared_ptr<CvBookNote> m_note;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<MaskEditController> m_maskController;
    std::shared_ptr<ui::AlertController> m_saveFailureAlert;
};
