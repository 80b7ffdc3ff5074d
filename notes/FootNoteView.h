#pragma once
// One card of the note line: a note of the open notebook, or a link or foot note of the document,
// shown beside the page and joined to its anchor by a connector.
//
// Geometry: the card's own frame is (0, anchor y, column width, 1); its content, the frame view
// (noteFrameView), hangs at an offset from that one-point strip and is not clipped by it.
// A note card shows a title band tinted with the note's colour, the note's comments (texts, rich
// texts, rendered HTML, pictures and drawings), a row for each linked or child note, an audio
// button with a speaker, a numbered badge on the card and one on the page at the anchor, the
// author's badge in shared notebooks and, while it has the focus, an edit button. A link card
// shows the link's text, the top of its target page or the foot note's text.
//
// Lifecycle: a card is made measured only (no views; `hasResource` false) and knows its height
// (`originHeight`) from then on; the note line fills the views of the cards near the visible part
// of the column and frees them far from it. Every fill starts by freeing, and measuring and
// filling the same content give the same height. Between fills the card keeps its content, number,
// xoff, focus and link row map; the map is emptied with the views, so a height never depends on
// earlier fills.
// Renders (rendered HTML, page thumbnails) run on the reader pane's link queue, or at once while
// the reader draws the book into a file; a result that arrives after its view was freed is
// dropped.
// Thread contract: main thread only.
#include "base/views/CvUIDragProcess.h"
#include "model/NoteLineLink.h"
#include "notes/FootNoteFrameView.h"
#include "notes/FootNoteViewStyle.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

#include <QHash>
#include <QVariantMap>

#include <memory>
#include <vector>

class CvAudioPlayer;
class CvBookNote;
class CvUILabel;
class RgbaColor;
class LineView;
class NoteLineViewController;
namespace ui {
class BadgeView;
class Button;
class ImageView;
} // namespace ui

class FootNoteView : public ui::View, public CvUIDragProcess
{
public:
    // A note card and a link card; both measure their content at once and place it at -10.
    // `frame` is (0, anchor y, column width, 1).
    FootNoteView(std::shared_ptr<CvBookNote> note, const QRectF &frame);
    FootNoteView(const NoteLineLink &link, const QRectF &frame);
    ~FootNoteView() override;

    // The card itself, typed (the view tree's own answer is a plain view).
    std::shared_ptr<FootNoteView> sharedFromThis()
    {
        return std::static_pointer_cast<FootNoteView>(ui::View::sharedFromThis());
    }

    // The note of a note card (null for a link card) and the link of a link card.
    const std::shared_ptr<CvBookNote> &bookNote() const { return m_bookNote; }
    const NoteLineLink &bookLink() const { return m_bookLink; }

    // The note line that holds the card: its badge lock, review mode, inline editing and reader.
    void setNoteLine(std::weak_ptr<NoteLineViewController> line) { m_noteLine = std::move(line); }
    std::shared_ptr<NoteLineViewController> noteLine() const { return m_noteLine.lock(); }

    // ---- Content ---------------------------------------------------------------------------
    // The frame view; its frame (card coordinates) is the card's visible extent.
    FootNoteFrameView *noteFrameView() const { return m_noteFrameView.get(); }
    // The views of a fill (null while the card is measured only, and where the content has none).
    CvUILabel *titleLabel() const { return m_titleLabel.get(); }
    ui::View *titleBand() const { return m_titleBand.get(); }
    LineView *lineView() const { return m_lineView.get(); }
    ui::Button *audio() const { return m_audio.get(); }
    ui::ImageView *mediaImageView() const { return m_mediaImageView.get(); }
    ui::BadgeView *badge() const { return m_badge.get(); }
    ui::BadgeView *badgeOnBook() const { return m_badgeOnBook.get(); }
    ui::BadgeView *userBadge() const { return m_userBadge.get(); }
    ui::Button *append() const { return m_append.get(); }
    // The comment views of the fill in item order, and the link rows' buttons with their notes.
    const std::vector<std::shared_ptr<ui::View>> &commentViews() const { return m_commentViews; }
    const QHash<const ui::Button *, std::shared_ptr<CvBookNote>> &btnMap() const { return m_btnMap; }
    struct LinkRow
    {
        std::shared_ptr<ui::Button> button;
        std::shared_ptr<ui::ImageView> thumbnail; // the linked book's picture (other books)
        std::shared_ptr<ui::ImageView> picture; // the linked note's picture when it has no text
        std::shared_ptr<CvUILabel> label; // stands for the button while drawn into a file
        std::shared_ptr<ui::ImageView> arrow;
    };
    const std::vector<LinkRow> &linkRows() const { return m_linkRows; }
    // The link card's thumbnail of its target page.
    ui::ImageView *thumbnail() const { return m_thumbnail.get(); }
    // The height the card needs: its content height + 10.
    float originHeight() const { return m_originHeight; }

    // Measures (fill false: no views) or builds the content of a note card, of a link card.
    void fillNote(bool fill);
    void fillLink(bool fill);
    // Builds the views (the fill of the card's kind) and frees them.
    void fillResource();
    void clearResource();
    bool hasResource() const;
    // False only for a foot-note link whose text is still expected; the note line then makes the
    // card again on its next refresh.
    bool loadingOver() const;
    // The picture adapted to the theme: multiplied with the theme's blend colour unless that is
    // white.
    static QImage blendedImage(const QImage &image);

    // ---- Placement, numbering, focus -----------------------------------------------------------
    // Places the content at `yOff` from the anchor (negative: above); `maxHeight` is the height
    // the note line allots and changes nothing. Works with or without views.
    void setFrameYOff(float yOff, float maxHeight);
    float frameYOff() const { return m_frameYOff; }
    // The anchor's horizontal offset: the page badge sits at it.
    float xoff() const { return m_xoff; }
    void setXoff(float xoff);
    int number() const { return m_number; }
    void setNumber(int number);
    void closeFootBadge();
    void openFootBadge();
    bool badgesShown() const;
    bool focus() const { return m_focus; }
    void setFocus(bool focus);

    // The card's own bounds are one point high: a tap belongs to the card when it falls on its
    // content, wherever the layout moved it.
    ui::View *hitTest(const QPointF &point, const ui::Event *event) override;

    // ---- Actions ---------------------------------------------------------------------------
    // The audio button: plays or pauses the note's recordings and watches the playback to animate
    // the speaker.
    void playOrStopAudio();
    bool speakerAnimating() const;
    // The player the audio button uses (the shared one unless set).
    void setAudioPlayer(CvAudioPlayer &player) { m_player = &player; }
    // A link row's button: opens its note 0.1 s later.
    void clickLink(const ui::Button &button);
    // The edit button: the note line starts typing a new comment into this card.
    void appendComment();
    // A tapped hot word of a comment or foot-note text.
    void hotWordTapped(int hotWord, const QString &text);

    // A drop target for content dragged onto the note: a note card under the drag marks its frame
    // with a blue border and answers itself; the drop posts DragToNote {the drag info with "note",
    // without "draggingFromSelection"}. Link cards take no drops.
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    void exitDragging(const QVariantMap &info) override;
    bool performDragOperation(const QVariantMap &info) override;
    bool dropMarked() const { return m_dropMarked; }

    const FootNoteViewStyle &style() const { return m_style; }

    float maxHeight() const { return m_maxHeight; }

private:
    // One fill's inputs and running height: the note line width W and its size class, the card's
    // width w, inset P, title width Wt and x, the note font, and H, the frame view's height.
    struct Fill
    {
        bool fill = false;
        qreal W = 0, w = 0, P = 0, Wt = 0, titleX = 0, H = 0;
        bool collapsed = false, wide = false;
        QString fontName;
    };
    Fill beginFill(bool fill) const;
    static ui::Image speakerImage(int frame); // -1: the static speaker
    void setUp();
    // The fill's pieces (FootNoteViewFill.cpp, FootNoteViewLink.cpp).
    void fillTitle(Fill &f);
    void fillComments(Fill &f, QStringList &linkIds);
    void fillLinkRows(Fill &f, const QStringList &linkIds);
    void fillAudio(Fill &f);
    void fillBadges(Fill &f, bool noteCard);
    void growFrame(Fill &f);
    void requestHtml(const QVariantMap &item, const QSizeF &size, const std::shared_ptr<ui::View> &view);
    void requestThumbnail(int pageNo, const std::shared_ptr<ui::ImageView> &view);
    bool syncMode() const;
    void placeCornerButton(ui::View &view) const;
    void watchAudio();
    void stopWatchingAudio();
    RgbaColor noteColour() const;

    const FootNoteViewStyle m_style;
    std::shared_ptr<CvBookNote> m_bookNote;
    NoteLineLink m_bookLink;
    std::weak_ptr<NoteLineViewController> m_noteLine;
    std::shared_ptr<FootNoteFrameView> m_noteFrameView;
    std::shared_ptr<ui::View> m_backView;
    std::shared_ptr<ui::View> m_titleBand;
    std::shared_ptr<CvUILabel> m_titleLabel;
    std::shared_ptr<LineView> m_lineView;
    std::shared_ptr<ui::Button> m_audio;
    std::shared_ptr<ui::ImageView> m_mediaImageView;
    std::shared_ptr<ui::BadgeView> m_badge;
    std::shared_ptr<ui::BadgeView> m_badgeOnBook;
    std::shared_ptr<ui::BadgeView> m_userBadge;
    std::shared_ptr<ui::Button> m_append;
    std::shared_ptr<ui::ImageView> m_thumbnail;
    std::vector<std::shared_ptr<ui::View>> m_commentViews;
    std::vector<LinkRow> m_linkRows;
    QHash<const ui::Button *, std::shared_ptr<CvBookNote>> m_btnMap;
    // Guards results that come back after the card went.
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
    CvAudioPlayer *m_player = nullptr;
    float m_originHeight = 0;
    float m_frameYOff = -10;
    float m_maxHeight = 10000;
    float m_xoff = 0;
    int m_number = 0;
    bool m_focus = false;
    bool m_dropMarked = false;
    bool m_audioWatching = false;
};
