#pragma once
// One row of the notebook outline: a note indented by its level in the note tree, with its title,
// its excerpt (text or a picture clipped from the page), its comment area, a fold marker for notes
// with children, a colour strip in the note's colour, a badge (page, date, due time or author),
// an audio area and the selection look; and a compact one-line look (the note's question part)
// that the outline shows while its rows are folded together.
//
// The table makes a new cell for every row it shows (never reused), so setNote fills and places
// everything once, starting from the template frames the constructor builds. layoutSubviews picks
// the full or the compact look from the row's height against the two measured heights.
//
// Row heights are measured by the class operations below (DigestTableViewCellHeight.cpp) with the
// table's measuring cell, a cell like any row whose label fonts and widths stand for a real row's:
// they make no view and draw nothing, and setNote lays its views out with the same numbers, so a
// drawn row and its measured height agree.
// Thread contract: main thread only.
#include "platform/uikit/AttributedString.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/TableViewCell.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QVariantMap>

#include <memory>

class AudioButton;
class CvBookNote;
class CvUILabel;
class CvUIScrollImageView;
class DigestTableView;
class STTweetLabel;
namespace ui {
class BadgeView;
class Button;
class ImageView;
class Label;
class PopupMenu;
} // namespace ui

class DigestTableViewCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "QuoteCellIdentifier"
    static const QString kNoUpperCaseTitleKey; // "corvane_nouppercasetitle"
    static const QString kNoteFontKey; // "corvane_notefont"
    static const QString kHighlightFontKey; // "corvane_highlightfont"
    // Fold marker kinds (levelPoint's tag).
    enum LevelPointKind { kLevelPointLeaf = 0, kLevelPointOpen = 1, kLevelPointFolded = 2 };

    // A cell of the template size (500 by 150) with its whole tree of sub-views.
    DigestTableViewCell();
    ~DigestTableViewCell() override;

    // Binds the cell to its outline (not owned): corner radius, no selection style, clipping.
    void initCell(DigestTableView *table);
    DigestTableView *tableView() const { return m_tableView; }

    const std::shared_ptr<CvBookNote> &note() const { return m_note; }
    // Fills and places the whole row for a note; null empties the row. The same note again does
    // nothing.
    void setNote(const std::shared_ptr<CvBookNote> &note);
    // ---- The comment area (DigestTableViewCellComments.cpp) -----------------------------------
    // Builds the comment area's views for the note, from y = 5 down, exactly as getNoteHeight2
    // counts them: texts and rich texts as hot-word labels, rendered rich comments and pictures
    // (from the outline's picture cache, else loaded in the background), links to other notes with
    // their tap area, bar and arrow, and audio buttons. setNote calls it after emptying and sizing
    // the area.
    void fillNoteContainer(const std::shared_ptr<CvBookNote> &note);
    // The view showing a comment item's text, by the item's position + 3 (1 and 2 are the title
    // and the excerpt), as the row's hit testing numbers texts.
    const QHash<int, std::shared_ptr<ui::View>> &subLabelMap() const { return m_subLabelMap; }
    // The tap area of each link to another note, by the linked note's id.
    const QHash<QString, std::shared_ptr<ui::View>> &linkNotesMap() const { return m_linkNotesMap; }
    std::shared_ptr<STTweetLabel> addTextSubNote(const QString &text, const CvBookNote &note, qreal y);
    std::shared_ptr<STTweetLabel> addRtfSubNote(
        const ui::AttributedString &text, const CvBookNote &note, qreal y, bool limitHeight);
    std::shared_ptr<ui::View> addHtmlSubNote(const QVariantMap &item, const CvBookNote &note, qreal y);
    // A picture or drawing at y + 5; in null mode built (and its picture loaded) but not added.
    std::shared_ptr<ui::ImageView> addPaintSubNote(
        const QVariantMap &item, const CvBookNote &note, qreal y, bool nullMode);
    // A comment picture arrived for `view` (ignored once the row left the window).
    void didLoadPaint2(const QString &key, const QString &hash, const QImage &data,
        const std::weak_ptr<ui::ImageView> &view);
    // A rendered rich comment arrived for `view` (ignored once the row left the window).
    void didLoadHtml(const QString &key, const QImage &image, const std::weak_ptr<CvUIScrollImageView> &view);
    // An audio comment's button: plays or pauses its recording and follows it every 0.2 s.
    void playAudio(AudioButton &button);
    // The media hash an audio comment's button plays (empty for any other button).
    QString audioHashOf(const AudioButton &button) const { return m_audioHashes.value(&button); }

    void layoutSubviews() override;
    void setSelected(bool selected, bool animated = false) override;
    void removeFromSuperview() override;
    // The outline's selection state shown on the row.
    void updateHit();
    void selNote(bool on);
    void selHighlight(bool on);
    bool noteSelected() const { return m_noteSel; }
    bool highlightSelected() const { return m_highlightSel; }
    // True while the compact look shows (the row is folded).
    bool compactLook() const;

    // The indentation of the note's row: the first min(level, 10) steps, the first 20 points in an
    // outline at most 375 wide, else 30, each next floor(7/8) of the one before.
    qreal getLevelWidth(const CvBookNote &note) const;
    static qreal levelWidth(int level, qreal outlineWidth);
    void refreshFonts();
    // The excerpt font: `corvane_highlightfont`, "Georgia" when unset, at 16.
    static QFont highlightFont();
    void refreshBackView();
    // The fold marker picture (30 by 25 points): a dot, a triangle down (open) or right (folded).
    static ui::Image levelPointImage(int kind);
    // The badge's text and scale for the note in the outline's sort mode.
    struct Badge
    {
        QString text;
        qreal scale = 0.8;
    };
    Badge badgeFor(const CvBookNote &note) const;

    // Emphasis markup ("**word**") of an excerpt as display text in `font` (the emphasised runs
    // bold); `attributed` is false for a text without emphasis (show `plain`).
    struct DisplayText
    {
        bool attributed = false;
        ui::AttributedString text;
        QString plain;
    };
    static DisplayText highlightTextAttribute(const QString &text, const QFont &font);

    // ---- Clicks (DigestTableViewCellTaps.cpp) --------------------------------------------------
    // The outline's click, right click and double click land here with the point in the row.
    // The last hit test says which text of the note a click fell on, as a note part number (1 the
    // title or the compact label, 2 the excerpt, 3 + n comment n, comment count + 3 the "add
    // comment" prompt) and a character index into what the label shows; in-place editing reads it.
    static constexpr int kUpdateHitDelayMs = 200;
    static constexpr int kBookTipsDelayMs = 200;
    static constexpr int kUnlockDoubleClickMs = 500;
    static constexpr int kOpenBookDigestDelayMs = 100;
    static constexpr int kRecoverBorderMs = 500;
    static constexpr int kAudioCheckMs = 300;
    static constexpr int kStartEditDelayMs = 500;
    static constexpr qreal kNarrowBoardWidth = 640;
    static constexpr int kClickMenuDelayMs = 300;

    // A click (`menu`: a right click or a click that may open the row's menu): hashtags and links
    // in comments, links to other notes, the page badge's book tips, the menu or, outside a
    // notebook and for links to ordinary notes, the note opened in its book.
    // `menuDelayMs`: the menu opens that much later, unless a double click came first (the menu
    // is modal: opened at once it would take the double click's second click).
    void tapCell(const QPointF &point, bool menu, int menuDelayMs = 0);
    // Edits the clicked text at once when the board is wide enough and the note editable, else
    // opens the note (its highlight from the notebook alone, else its card).
    void doubleClick(const QPointF &point);
    // `point` in the outline: title editing 0.5 s later when it lies on the row's text.
    bool startEditAtPoint(const QPointF &point);
    // The label and character under a point of the row; false when no text is there.
    bool checkTapCharIndex(const QPointF &point);
    // The character index under a point of `label` (0 for an empty label).
    int checkTapCharIndex(const QPointF &point, const ui::Label &label) const;
    // The label's text as laid out (empty when it shows plain text) and the height of its text.
    ui::AttributedString attributedTextOfLabel(const ui::Label &label, qreal *height) const;
    ui::Label *lastLabelClick() const { return m_lastLabelClick.lock().get(); }
    int lastLabelClickIndex() const { return m_lastLabelClickIndex; }
    int lastNoteSubIndex() const { return m_lastNoteSubIndex; }
    void resetLastClick();
    // True for 0.5 s after a click opened the note in its book.
    bool lockDoubleClick() const { return m_lockDoubleClick; }
    // The fold button: folds the note with every descendant that has children (not below a child
    // that was folded already), or unfolds the note alone; one undo step.
    void levelClick();
    static void closeAllChildren(const std::shared_ptr<CvBookNote> &note);
    // The row's audio button plays or stops the note's recordings; back to its play picture at the
    // first 0.3 s check that finds none of them playing.
    void mediaBtnClicked(ui::View *sender);
    void checkAudioPlayTimer();
    bool audioCheckRunning() const { return m_audioCheckRunning; }

    // ---- Commands (DigestTableViewCellMenu.cpp) -----------------------------------------------
    // Opens the note on the notebook side 0.1 s later and closes the outline's popover.
    void commentNote();
    // Shows the note's highlight in its book (0.1 s later); without one only the popover closes.
    void gotoHighlight();
    // In-place editing of the text the last click fell on.
    void editNoteTitle();
    void delayOpenBookDigest(const QVariantMap &info);
    // A right click or a click: title editing for a second click within 1 s of this row's menu
    // closing, or on the prompts' first 30 points, else the row's menu at `rect` (outline).
    void openMenuAtRect(const QRectF &rect);
    // Whether `rect` (outline) touches the first 30 points of a shown prompt label.
    bool checkDirectComment(const QRectF &rect) const;
    // The menu's items for the note: comment, audio, then by whether the note may be edited,
    // the outline's filter and order and the clipboard; "Focus" last.
    std::shared_ptr<ui::PopupMenu> createMenuForNote(const std::shared_ptr<CvBookNote> &note);
    // Where the last menu pointed, in the workspace view's coordinates and in the window's.
    QRectF lastContextMenuRect() const { return m_lastContextMenuRect; }
    QRectF popoverRect() const { return m_popoverRect; }
    // A row command the outline's keys forward ("EditCloneNote", "EditAddText", ...).
    void doCommand(const QString &command);
    void addAudio();
    void goPalette();
    void editHashtags();
    // The web look-up of the note's question part or excerpt, in the language the note's texts
    // tell (else the user's), with the note's other text beside it; nothing without such text.
    struct LookUp
    {
        QString text;
        QString language;
        QString otherText;
    };
    static QString lookUpText(const CvBookNote &note);
    static LookUp lookUpOf(const CvBookNote &note);
    void goWikiNote();
    void goWikiNote(bool update);
    void swipeLeft();
    void swipeRight();
    void deleteNote();
    void pasteToNote();
    // The notebook chooser that copies the note, pointing where the menu pointed.
    void copyNoteTo();
    void goMindMap();
    // Shows only the note's subtree: it becomes the notebook's focus note, unfolded.
    void focusCurrentNote();
    // Three pie slices (red, green, blue) under a disc of the theme's blend colour; selected, a ring.
    static ui::Image getPaletteImage(bool selected);

    // ---- Measuring (no views made, nothing drawn) ----------------------------------------------
    static QString getNoteTitle(const CvBookNote &note);
    static QString getNoteHighlight(const CvBookNote &note);
    static int getDefaultHeight(const DigestTableViewCell *cell);
    // 36 with a title, else 0.
    static int getNoteHeight(const CvBookNote &note, const DigestTableViewCell *cell);
    static int getHighlightHeight(const CvBookNote &note, const DigestTableViewCell &cell);
    // The comment area's height.
    static int getNoteHeight2(const CvBookNote &note, const DigestTableViewCell &cell);
    // The row's height: mode 0 full (at least 58), any other mode compact (58). Fits the cell's
    // boundView to the note's level first, so every measure uses that row's widths.
    static int getHeight(const CvBookNote &note, DigestTableViewCell &cell, int mode);
    // (width, the height rounded up to even + 4).
    static QSizeF boundingHeightForWidth(qreal width, const ui::AttributedString &text);
    static QSizeF heightFromString(const QString &text, const QFont &font, qreal width);

    // ---- The view tree ------------------------------------------------------------------------
    ui::View *levelView() const { return m_levelView.get(); }
    ui::View *contentViewInner() const { return m_contentViewInner.get(); }
    ui::View *boundBackView() const { return m_boundBackView.get(); }
    ui::View *boundView() const { return m_boundView.get(); }
    ui::View *mediaView() const { return m_mediaView.get(); }
    ui::View *pageNoView() const { return m_pageNoView.get(); }
    ui::View *timeView() const { return m_timeView.get(); }
    ui::View *topBorder() const { return m_topBorder.get(); }
    ui::ImageView *levelPoint() const { return m_levelPoint.get(); }
    ui::Button *levelBtn() const { return m_levelBtn.get(); }
    ui::Button *menuBtn() const { return m_menuBtn.get(); }
    ui::View *deleteView() const { return m_deleteView.get(); }
    ui::View *backView() const { return m_backView.get(); }
    CvUILabel *noteLabel() const { return m_noteLabel.get(); }
    CvUILabel *noteLabelPrompt() const { return m_noteLabelPrompt.get(); }
    CvUILabel *commentLabelPrompt() const { return m_commentLabelPrompt.get(); }
    CvUILabel *noteLabelMin() const { return m_noteLabelMin.get(); }
    CvUILabel *noteLabel2() const { return m_noteLabel2.get(); }
    ui::View *noteContainer() const { return m_noteContainer.get(); }
    ui::View *highlightHeaderView() const { return m_highlightHeaderView.get(); }
    ui::View *highlightView() const { return m_highlightView.get(); }
    ui::View *highlightViewMin() const { return m_highlightViewMin.get(); }
    CvUILabel *highlightLabel() const { return m_highlightLabel.get(); }
    ui::ImageView *highlightImgView() const { return m_highlightImgView.get(); }
    ui::View *selectView() const { return m_selectView.get(); }
    CvUILabel *highlightLabelMin() const { return m_highlightLabelMin.get(); }
    ui::ImageView *highlightImgViewMin() const { return m_highlightImgViewMin.get(); }
    ui::ImageView *mediaImageViewMin() const { return m_mediaImageViewMin.get(); }
    ui::ImageView *mediaImageView() const { return m_mediaImageView.get(); }
    AudioButton *mediaBtn() const { return m_mediaBtn.get(); }
    // The badge shown in pageNoView; null without badge text.
    ui::BadgeView *badgeView() const { return m_badgeView.get(); }
    // The 5-point colour strip at the right edge.
    ui::View *colorStrip() const { return m_colorStrip.get(); }
    // A loaded excerpt picture: shown, and in the compact look too when it is the question part.
    void didLoadImage(const ui::Image &image);
    // The picture key of the excerpt in the outline's image cache (empty for a text excerpt).
    const QString &excerptImageKey() const { return m_excerptImageKey; }
    // The row's width when the outline is unknown: the cell's own.
    qreal outlineWidth() const;
    bool sortedMode() const;

private:
    void buildTemplate();
    void placeBoundView(qreal indentation, const CvBookNote &note, qreal height);
    void fitTitleFont();
    void showExcerptPicture(const CvBookNote &note, qreal excerptHeight);
    void addLinkSubNote(const QVariantMap &item, const CvBookNote &note, int index, qreal *y);
    void hotWordTapped(int hotWord, const QString &text);
    // Whether a delivery may still change this row's views.
    bool acceptsDelivery() const;
    // The compact look shows a comment picture when it is the note's question part.
    void showQuestionPicture(const QString &paint, const ui::Image &image);
    void checkAudioPlayTimer2(const std::weak_ptr<AudioButton> &button, const QString &audio);
    void stopAudioTimer(AudioButton &button);
    void stopAudioTimers();

    void delayUpdateHit();
    void delayShowBookTips();
    void scheduleAudioCheck();
    // Arms editNoteTitle `delayMs` later, cancelling a pending one.
    void armEditNoteTitle(int delayMs);

    std::weak_ptr<ui::Label> m_lastLabelClick;
    int m_lastLabelClickIndex = 0;
    int m_lastNoteSubIndex = 0;
    bool m_lockDoubleClick = false;
    bool m_audioCheckRunning = false;
    QVariantMap m_delayShowBookTipInfo;
    QRectF m_lastContextMenuRect;
    QRectF m_popoverRect;
    DigestTableView *m_tableView = nullptr;
    std::shared_ptr<CvBookNote> m_note;
    bool m_noteSel = false;
    bool m_highlightSel = false;
    QString m_excerptImageKey;
    QHash<int, std::shared_ptr<ui::View>> m_subLabelMap;
    QHash<QString, std::shared_ptr<ui::View>> m_linkNotesMap;
    // The audio comments' buttons: the hash each plays, and those whose 0.2 s timer runs.
    QHash<const AudioButton *, QString> m_audioHashes;
    QList<std::weak_ptr<AudioButton>> m_audioButtons;

    std::shared_ptr<ui::View> m_levelView, m_contentViewInner, m_boundBackView, m_boundView, m_mediaView,
        m_pageNoView, m_timeView, m_topBorder, m_deleteView, m_backView, m_noteContainer,
        m_highlightHeaderView, m_highlightView, m_highlightViewMin, m_selectView, m_colorStrip;
    std::shared_ptr<ui::ImageView> m_levelPoint, m_highlightImgView, m_highlightImgViewMin,
        m_mediaImageViewMin, m_mediaImageView;
    std::shared_ptr<ui::Button> m_levelBtn, m_menuBtn;
    std::shared_ptr<CvUILabel> m_noteLabel, m_noteLabelPrompt, m_commentLabelPrompt, m_noteLabelMin,
        m_noteLabel2, m_highlightLabel, m_highlightLabelMin;
    std::shared_ptr<AudioButton> m_mediaBtn;
    std::shared_ptr<ui::BadgeView> m_badgeView;
};
