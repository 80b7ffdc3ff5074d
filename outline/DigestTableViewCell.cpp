/*
 * Builds one row of a note outline and fills it from a note: title, excerpt text or picture,
 * comment area, level marker, colour strip and badge. The constructor lays the views out once in a
 * fixed template, initCell hands over the table, and setNote then reuses the same views for
 * whichever note the row has to show. Filling runs top to bottom, since each part's position comes
 * from the measured heights of the parts above it. Excerpt pictures go through the table's image
 * cache: showExcerptPicture works out a key and asks for the image, and didLoadImage puts it into
 * the views, either at once or when the table delivers it.
 */
#include "outline/DigestTableViewCell.h"

#include "base/AppServices.h"
#include "base/HighlightText.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/RgbaColor.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUILabel.h"
#include "base/views/UIButtonUIEx.h"
#include "model/CvBookNote.h"
#include "notes/comments/AudioButton.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/GraphicsContext.h"
#include "platform/uikit/ImageView.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

const QString DigestTableViewCell::kReuseIdentifier = QStringLiteral("QuoteCellIdentifier");
// When this setting is true, titles and string question parts keep their own case; otherwise
// setNote turns both to upper case.
const QString DigestTableViewCell::kNoUpperCaseTitleKey = QStringLiteral("corvane_nouppercasetitle");
// Font name for notes, read through noteFontName. An empty value falls back to Helvetica.
const QString DigestTableViewCell::kNoteFontKey = QStringLiteral("corvane_notefont");
const QString DigestTableViewCell::kHighlightFontKey = QStringLiteral("corvane_highlightfont");

namespace {

using namespace ui;

// At or below this width the row counts as narrow: the text block gets 40 points more, and the
// page number area may be dimmed for untitled notes.
constexpr qreal kNarrowOutline = 450;
// A second, smaller limit used only for indentation: at or below it the first level step is 20
// points instead of 30.
constexpr qreal kNarrowIndent = 375;

QColor blend(const RgbaColor &a, const RgbaColor &b, double p)
{
    return toQColor(RgbaColor::mix(a, b, p));
}

QString noteFontName()
{
    const QString name
        = fnd::UserDefaults::standardUserDefaults().stringForKey(DigestTableViewCell::kNoteFontKey);
    return name.isEmpty() ? QStringLiteral("Helvetica") : name;
}

// Falls back to 1 when there are no application services, so images can still be drawn and sized
// without them.
qreal screenScale()
{
    AppServices *services = AppServices::current();
    return services ? services->getMainScreenScale() : 1;
}

// Creates a view, attaches it to its parent and returns the pointer, so that the caller can keep a
// member for later changes.
template <typename T> std::shared_ptr<T> add(View &parent, const QRectF &frame, AutoresizingMask mask)
{
    auto view = std::make_shared<T>(frame);
    view->setAutoresizingMask(mask);
    parent.addSubview(view);
    return view;
}

std::shared_ptr<CvUILabel> addLabel(View &parent, const QRectF &frame, AutoresizingMask mask, int lines = 0)
{
    auto label = add<CvUILabel>(parent, frame, mask);
    label->setBackgroundColor(Qt::transparent);
    label->setNumberOfLines(lines);
    return label;
}

// Moves a view vertically and resizes it, leaving x and width alone. Widths in the row come from
// the autoresizing masks and from placeBoundView, so the vertical stacking in setNote must not
// disturb them.
void setY(View &view, qreal y, qreal height)
{
    QRectF f = view.frame();
    f.moveTop(y);
    f.setHeight(height);
    view.setFrame(f);
}

} // namespace

DigestTableViewCell::DigestTableViewCell()
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
    buildTemplate();
}

DigestTableViewCell::~DigestTableViewCell()
{
    // Calls still pending under this cell's address would otherwise run on a destroyed object. The
    // key has to be the same pointer that was used when they were scheduled.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    stopAudioTimers();
}

void DigestTableViewCell::buildTemplate()
{
    // All frames below are written for a 500 by 150 cell. The size is set before any child is
    // added, because the masks stretch the children relative to the parent's size at that moment.
    // Changing these numbers means changing the child frames with them.
    const QRectF frame(0, 0, 500, 150);
    setFrame(frame);
    contentView()->setFrame(frame);
    View &content = *contentView();
    const QRectF all(QPointF(), frame.size());
    const auto wide = AutoresizingFlexibleWidth | AutoresizingFlexibleHeight;
    const auto widthBottom = AutoresizingFlexibleWidth | AutoresizingFlexibleBottomMargin;
    const auto leftBottom = AutoresizingFlexibleLeftMargin | AutoresizingFlexibleBottomMargin;

    m_levelView = add<View>(content, all, wide);
    m_contentViewInner = add<View>(content, all, wide);
    View &inner = *m_contentViewInner;
    m_boundBackView = add<View>(inner, all, wide);
    m_boundBackView->setBackgroundColor(Qt::white);
    // Holds the title, comments and excerpt. placeBoundView moves and resizes it per note, and the
    // children with a flexible width follow.
    m_boundView = add<View>(inner, QRectF(22, 4, 436, 139), widthBottom);
    m_mediaView = add<View>(inner, QRectF(400, 20, 35, 35), leftBottom);
    m_pageNoView = add<View>(inner, QRectF(453, 16, 36, 36), leftBottom);
    m_timeView = add<View>(inner, QRectF(365, 0, 100, 20), leftBottom);
    m_topBorder = add<View>(inner, QRectF(38, 0, 416, 1), widthBottom);
    m_topBorder->setBackgroundColor(QColor(211, 211, 211));
    // Has no autoresizing because setNote places it by hand next to m_boundView.
    m_levelPoint = add<ImageView>(inner, QRectF(0, 16, 30, 25), AutoresizingNone);
    m_levelPoint->setBackgroundColor(Qt::transparent);
    m_levelBtn = std::make_shared<Button>(Button::ButtonType::Custom, QRectF(0, 26, 30, 22));
    m_levelBtn->setAutoresizingMask(AutoresizingFlexibleRightMargin | AutoresizingFlexibleHeight);
    inner.addSubview(m_levelBtn);
    // The buttons live inside the cell: their handlers never outlive it.
    m_levelBtn->addTarget([this](Control &, Event *) { levelClick(); }, ControlEventTouchUpInside);
    m_menuBtn = std::make_shared<Button>(Button::ButtonType::Custom, QRectF(450, 14, 36, 36));
    m_menuBtn->setAutoresizingMask(AutoresizingFlexibleLeftMargin);
    inner.addSubview(m_menuBtn);
    m_deleteView = add<View>(inner, all, wide);
    m_deleteView->setHidden(true);
    m_deleteView->setBackgroundColor(QColor(211, 211, 211));
    m_deleteView->setAlpha(0.7);

    View &bound = *m_boundView;
    const QRectF boundAll(0, 0, 436, 139);
    m_backView = add<View>(bound, boundAll, widthBottom);
    m_noteLabel = addLabel(bound, QRectF(16, 11, 360, 22), widthBottom);
    m_noteLabelPrompt = addLabel(bound, QRectF(16, 11, 360, 22), widthBottom);
    m_noteLabelPrompt->setFont(Font::systemFont(16));
    m_commentLabelPrompt
        = addLabel(bound, QRectF(16, 11, 360, 22), AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    m_commentLabelPrompt->setFont(Font::systemFont(14));
    m_noteLabelPrompt->setHidden(true);
    m_commentLabelPrompt->setHidden(true);
    m_noteLabelMin = addLabel(bound, QRectF(16, 11, 160, 22),
        AutoresizingFlexibleWidth | AutoresizingFlexibleRightMargin | AutoresizingFlexibleBottomMargin);
    m_noteLabel2 = addLabel(bound, QRectF(36, 30, 364, 21), widthBottom);
    m_noteLabel2->setHidden(true);
    m_noteContainer = add<View>(bound, QRectF(22, 30, 404, 21), widthBottom);
    m_highlightHeaderView = add<View>(bound, QRectF(16, 59, 3, 68), AutoresizingNone);
    m_highlightView = add<View>(bound, QRectF(22, 59, 398, 68), widthBottom);
    m_highlightViewMin = add<View>(
        bound, QRectF(246, 5, 120, 44), AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth);

    View &excerpt = *m_highlightView;
    m_highlightLabel = addLabel(excerpt, QRectF(8, 8, 388, 52), widthBottom);
    m_highlightImgView = add<ImageView>(excerpt, QRectF(8, 8, 388, 52), AutoresizingFlexibleBottomMargin);
    m_selectView = add<View>(excerpt, QRectF(0, 0, 398, 68), wide);

    View &compact = *m_highlightViewMin;
    m_highlightLabelMin = addLabel(compact, QRectF(0, 0, 120, 44), widthBottom);
    m_highlightImgViewMin = add<ImageView>(compact, QRectF(0, 0, 120, 44), widthBottom);
    m_highlightImgViewMin->setContentMode(ContentMode::ScaleAspectFill);
    m_highlightImgViewMin->setClipsToBounds(true);
    m_mediaImageViewMin = add<ImageView>(compact, QRectF(76, 0, 44, 44), AutoresizingFlexibleLeftMargin);

    m_mediaImageView = add<ImageView>(*m_mediaView, QRectF(10, 10, 25, 15), AutoresizingNone);
    m_mediaBtn = std::make_shared<AudioButton>(QRectF(0, 0, 35, 35));
    m_mediaView->addSubview(m_mediaBtn);
    m_mediaBtn->addTarget(
        [this](Control &sender, Event *) { mediaBtnClicked(&sender); }, ControlEventTouchUpInside);
    // Has to come after the labels are created, as it dereferences them.
    refreshFonts();
}

// Call this before setNote, which reads the table for width, sorting, level and images. A null
// table is handled: the width then comes from the cell's own bounds, the row counts as unsorted at
// level 0, and no excerpt image is requested.
void DigestTableViewCell::initCell(DigestTableView *table)
{
    m_tableView = table;
    m_highlightView->layer()->setCornerRadius(3);
    setSelectionStyle(SelectionStyle::None);
    setClipsToBounds(true);
}

qreal DigestTableViewCell::outlineWidth() const
{
    return m_tableView ? m_tableView->bounds().width() : bounds().width();
}

bool DigestTableViewCell::sortedMode() const
{
    return m_tableView && m_tableView->sortType() > 0;
}

// Adds up the indentation for a level, with each step 7/8 of the one before, rounded down, so deep
// notes do not run out of room. At width 500, level 3 gives 30 + 26 + 22 = 78; at width 375 it
// gives 20 + 17 + 14 = 51. Levels above 10 indent no further, and level 0 or less gives 0.
qreal DigestTableViewCell::levelWidth(int level, qreal outlineWidth)
{
    qreal step = outlineWidth <= kNarrowIndent ? 20 : 30;
    qreal sum = 0;
    for (int i = 0; i < std::min(level, 10); ++i) {
        sum += step;
        step = std::floor(step * 7 / 8);
    }
    return sum;
}

qreal DigestTableViewCell::getLevelWidth(const CvBookNote &note) const
{
    const int level = m_tableView ? m_tableView->getNoteLevel(note.noteid()) : 0;
    return levelWidth(level, outlineWidth());
}

// Reads the font settings again each time, so a changed setting reaches a reused cell with its
// next note. The fonts of m_noteLabel and m_noteLabelMin are not set here but near the end of
// setNote, because the title size depends on whether there is a title.
void DigestTableViewCell::refreshFonts()
{
    const QFont font = Font::fontWithNameOrSystem(noteFontName(), 14);
    m_noteLabel2->setFont(font);
    m_highlightLabelMin->setFont(font);
    m_highlightLabel->setFont(highlightFont());
}

QFont DigestTableViewCell::highlightFont()
{
    QString name = fnd::UserDefaults::standardUserDefaults().stringForKey(kHighlightFontKey);
    if (name.isEmpty())
        name = QStringLiteral("Georgia");
    return Font::fontWithNameOrSystem(name, 16);
}

void DigestTableViewCell::refreshBackView()
{
    m_highlightView->setBackgroundColor(Qt::transparent);
}

// Strips the emphasis marks and turns them into bold runs. Without any runs only the plain text is
// filled in and attributed stays as it was constructed, so callers must check that flag before
// using the attributed text.
DigestTableViewCell::DisplayText DigestTableViewCell::highlightTextAttribute(
    const QString &text, const QFont &font)
{
    DisplayText out;
    const HighlightText::Stripped stripped = HighlightText::emphasisRuns(text);
    out.plain = stripped.text;
    if (stripped.runs.isEmpty())
        return out;
    TextAttributes base;
    base.font = font;
    out.text = AttributedString(stripped.text, base);
    QFont bold = font;
    bold.setBold(true);
    TextAttributes strong;
    strong.font = bold;
    // The run positions are applied to the stripped text, not to the input, so they must not be
    // mixed with offsets into the original string.
    for (const auto &[start, length] : stripped.runs)
        out.text.setAttributes(strong, int(start), int(length));
    out.attributed = true;
    return out;
}

// Draws the marker on a transparent 30 by 25 canvas at screen scale: a dot for a leaf, a triangle
// pointing down for an open note and one pointing right for a folded note. Any other kind leaves
// the canvas empty.
Image DigestTableViewCell::levelPointImage(int kind)
{
    const qreal scale = screenScale();
    GraphicsContext::ImageContext context(QSizeF(30, 25), false, scale);
    QPainter &p = context.painter();
    p.setPen(Qt::NoPen);
    p.setBrush(blend(InterfaceTheme::defaultTextColor(), InterfaceTheme::defaultBackgroundColor(), 0.7));
    if (kind == kLevelPointLeaf) {
        p.drawEllipse(QRectF(12, 9, 6, 6));
    } else if (kind == kLevelPointOpen || kind == kLevelPointFolded) {
        QPainterPath path;
        const QList<QPointF> points = kind == kLevelPointOpen
            ? QList<QPointF> { { 8, 8 }, { 15, 16 }, { 22, 8 } }
            : QList<QPointF> { { 11, 5 }, { 19, 12 }, { 11, 19 } };
        path.moveTo(points[0]);
        path.lineTo(points[1]);
        path.lineTo(points[2]);
        path.closeSubpath();
        p.drawPath(path);
    }
    return Image(context.image(), scale);
}

// ---- Filling the row ----------------------------------------------------------------------------

void DigestTableViewCell::placeBoundView(qreal indentation, const CvBookNote &, qreal height)
{
    const bool sorted = sortedMode();
    const qreal W = m_contentViewInner->frame().width();
    const qreal x = indentation + (sorted ? 43 : 22);
    // With an inner width of 500 and an indentation of 56, an unsorted row gets x = 78 and width
    // 500 - 64 - 56 = 380. At 400 with no indentation the narrow bonus applies: 400 - 64 + 40 =
    // 376.
    qreal width = W - 64 - indentation + (W <= kNarrowOutline ? 40 : 0);
    // A sorted row starts 21 points further right, so taking 21 off the width keeps the right edge
    // where it is in an unsorted row. A negative height marks the measuring pass, which keeps the
    // current height and skips this step.
    if (height >= 0 && sorted)
        width -= 21;
    const QRectF f = m_boundView->frame();
    m_boundView->setFrame(QRectF(x, f.y(), width, height >= 0 ? height : f.height()));
}

void DigestTableViewCell::setNote(const std::shared_ptr<CvBookNote> &note)
{
    // The comparison is by pointer, so passing the same note object again does nothing, even if
    // its contents have changed since.
    if (note == m_note)
        return;
    m_note = note;
    // The colour is taken from the content view, so the row's background has to be set before
    // setNote is called.
    const QColor rowColor = contentView()->backgroundColor();
    m_boundBackView->setBackgroundColor(rowColor);
    m_deleteView->setBackgroundColor(rowColor);
    if (!note) {
        m_boundView->setAlpha(0);
        return;
    }
    const CvBookNote &n = *note;
    // Must run before the excerpt and question texts are built below, since those take their fonts
    // from the labels.
    refreshFonts();
    const bool upper = !fnd::UserDefaults::standardUserDefaults().boolForKey(kNoUpperCaseTitleKey);
    const QFont noteFont = Font::fontWithNameOrSystem(noteFontName(), 14);
    m_noteContainer->setHidden(true);
    m_noteLabelMin->setHidden(true);
    m_highlightViewMin->setHidden(true);

    // The measuring labels inside boundView follow its width: place it before measuring.
    placeBoundView(getLevelWidth(n), n, -1);

    const QString title = n.notetitle();
    m_noteLabel->setText(upper ? title.toUpper() : title);
    m_noteLabelMin->setText(QString());
    const int titleHeight = getNoteHeight(n, this);
    m_noteLabel->setHidden(false);
    // A title height of 0 still gives the label the default height, but Y below starts from the
    // real 0, so an empty title takes no space in the stack.
    setY(*m_noteLabel, 8, titleHeight != 0 ? titleHeight : getDefaultHeight(this));
    qreal Y = titleHeight;
    setY(*m_noteLabelMin, m_noteLabel->frame().y(), m_noteLabel->frame().height());

    const QColor text = toQColor(InterfaceTheme::defaultTextColor());
    for (CvUILabel *label :
        { m_noteLabel.get(), m_noteLabelMin.get(), m_highlightLabel.get(), m_highlightLabelMin.get() })
        label->setTextColor(text);
    // The cell is reused, so parts of the previous note may still be showing. Everything optional
    // is hidden first, and only what the new note has is shown again.
    for (View *view : std::initializer_list<View *> { m_highlightImgView.get(), m_highlightLabel.get(),
             m_highlightView.get(), m_highlightHeaderView.get(), m_highlightImgViewMin.get(),
             m_highlightLabelMin.get(), m_selectView.get(), m_mediaImageViewMin.get() })
        view->setHidden(true);
    m_mediaImageViewMin->setBackgroundColor(rowColor);

    // Excerpt.
    const int E = getHighlightHeight(n, *this);
    const QVariantMap pic = n.highlight_pic();
    const QSizeF picSize = pic.value(QStringLiteral("size")).toSizeF();
    // Drops the key of the previous note's picture; showExcerptPicture sets a new one if this note
    // has a picture.
    m_excerptImageKey.clear();
    // Both sides must be non-zero because showExcerptPicture divides by the height. A picture
    // takes precedence over text when a note has both.
    if (picSize.width() != 0 && picSize.height() != 0 && pic.contains(QStringLiteral("paint"))) {
        showExcerptPicture(n, E);
    } else if (!n.highlight_text().isEmpty()) {
        const DisplayText shown = highlightTextAttribute(n.highlight_text(), m_highlightLabel->font());
        if (shown.attributed)
            m_highlightLabel->setAttributedText(shown.text);
        else
            m_highlightLabel->setText(shown.plain);
        setY(*m_highlightLabel, 8, E);
        m_highlightLabel->setHidden(false);
    }
    Y += 8;

    // The compact look's question part.
    const QVariant question = n.questionPart();
    // A question can be a string or a map. Only the string is handled here; a map naming a picture
    // is dealt with in didLoadImage. The label is filled although its parent m_highlightViewMin
    // was hidden above, so it stays out of sight until that view is shown.
    if (question.typeId() == QMetaType::QString) {
        QString q = question.toString();
        if (upper)
            q = q.toUpper();
        const DisplayText shown = highlightTextAttribute(q, m_highlightLabelMin->font());
        if (shown.attributed)
            m_highlightLabelMin->setAttributedText(shown.text);
        else
            m_highlightLabelMin->setText(q.trimmed());
        m_highlightLabelMin->setHidden(false);
    }

    // Worked example: title 22, excerpt 52, comments 21. Y is 22 + 8 = 30, the excerpt box starts
    // at 36 and is 52 + 16 = 68 high, so the comments start at 104. Y then becomes 104 + 21 + 6 =
    // 131, and the bound view ends up 137 high.
    const qreal hy = Y + 6;
    const int H = E;
    const qreal hh = H > 0 ? H + 16 : 0;
    setY(*m_highlightView, hy, hh);
    setY(*m_highlightHeaderView, hy + 5, hh - 10);
    if (title.isEmpty())
        setY(*m_noteLabel, 0, m_highlightView->frame().y() + 10);

    // The comment area: its height counts now, its content comes from fillNoteContainer.
    const int C = getNoteHeight2(n, *this);
    // Removing a view changes its parent's list, so the loop walks a copy. This happens even when
    // the new note has no comments, so that nothing from the previous note is left in the
    // container.
    for (const auto &sub : QList<ViewPtr>(m_noteContainer->subviews()))
        sub->removeFromSuperview();
    for (const auto &layer : QList<LayerPtr>(m_noteContainer->layer()->sublayers()))
        layer->removeFromSuperlayer();
    Y = hy + hh;
    if (C != 0) {
        setY(*m_noteContainer, Y, C);
        Y += C + 6;
        fillNoteContainer(note);
        m_noteContainer->setHidden(false);
    }

    const QString prompt = localized("•••");
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    for (CvUILabel *label : { m_commentLabelPrompt.get(), m_noteLabelPrompt.get() }) {
        label->setText(prompt);
        label->setTextColor(tint);
    }

    const qreal I = getLevelWidth(n);
    for (const auto &sub : QList<ViewPtr>(m_levelView->subviews()))
        sub->removeFromSuperview();
    m_boundBackView->setFrame(m_contentViewInner->bounds().adjusted(I, 0, 0, 0));
    m_highlightHeaderView->setBackgroundColor(
        blend(InterfaceTheme::defaultTextColor(), InterfaceTheme::defaultBackgroundColor(), 0.3));

    const QRectF levelFrame = m_levelView->frame();
    // The strip is replaced for each note, so it always takes its size from the current level
    // view: 5 points wide at the right edge, over the full height.
    if (m_colorStrip)
        m_colorStrip->removeFromSuperview();
    m_colorStrip = add<View>(*m_contentViewInner, QRectF(levelFrame.width() - 5, 0, 5, levelFrame.height()),
        AutoresizingFlexibleLeftMargin | AutoresizingFlexibleHeight);
    m_colorStrip->setBackgroundColor(toQColor(n.highlightColor(RgbaColor { 0, 0, 0, 0 })));

    m_noteLabel->setFont(Font::withSize(noteFont, title.isEmpty() ? 14 : 18));
    m_noteLabelMin->setFont(noteFont);
    m_pageNoView->setHidden(false);

    // Second placement, now with the final height. The marker, separator and title width below are
    // all derived from this frame, so they have to come after it.
    placeBoundView(I, n, Y + 6);
    const bool sorted = sortedMode();
    m_levelPoint->setHidden(sorted);
    QRectF point = m_levelPoint->frame();
    point.moveLeft(m_boundView->frame().x() - 22);
    m_levelPoint->setFrame(point);
    const QRectF cb = contentView()->bounds();
    // The touch area runs from the cell's left edge to 5 points past the marker, over the full
    // height. In an unsorted row indented by 56 the marker sits at 56 and the button is 56 + 30 +
    // 5 = 91 wide.
    m_levelBtn->setFrame(QRectF(cb.x(), cb.y(), point.x() + point.width() + 5, cb.height()));

    const bool hasChildren = !n.mindlinks().isEmpty();
    const int kind = !hasChildren ? kLevelPointLeaf : (n.mindclose() ? kLevelPointFolded : kLevelPointOpen);
    m_levelPoint->setTag(kind);
    m_levelPoint->setImage(levelPointImage(kind));
    // A note without children has nothing to fold, so its button does not react.
    m_levelBtn->setEnabled(hasChildren);

    const QRectF bound = m_boundView->frame();
    if (sorted)
        m_topBorder->setFrame(QRectF(bound.x() + 16, 0, bound.width() - 20, 1));
    else
        m_topBorder->setFrame(QRectF(I, 0, frame().width() - I, 1));
    m_topBorder->setBackgroundColor(toQColor(InterfaceTheme::defaultOutlineSeparatorColor()));

    if (!pic.isEmpty() || !n.highlight_text().isEmpty()) {
        m_highlightView->setHidden(false);
        m_highlightHeaderView->setHidden(false);
    }
    // Undoes the transparency that a null note leaves on a reused cell.
    m_boundView->setAlpha(1);
    refreshBackView();
    m_mediaView->setHidden(true);

    // The title leaves 32 points free, and 44 more when there is audio, to make room for the play
    // button. A bound width of 380 gives 348 without audio and 304 with it.
    qreal titleWidth = bound.width() - 32;
    if (!n.getAudioLst().isEmpty()) {
        titleWidth -= 44;
        m_mediaView->setHidden(false);
        m_mediaBtn->setImage(Image::imageNamed(QStringLiteral("play60.png")).imageWithTintColor(tint));
    }
    QRectF titleFrame = m_noteLabel->frame();
    titleFrame.setWidth(titleWidth);
    m_noteLabel->setFrame(titleFrame);

    if (outlineWidth() <= kNarrowOutline || !m_tableView) {
        m_mediaView->setFrame(m_mediaView->frame().translated(53, 0));
        m_noteLabelMin->setFrame(m_noteLabelMin->frame().adjusted(-10, 0, 0, 0));
        m_highlightViewMin->setFrame(m_highlightViewMin->frame().adjusted(0, 0, 30, 0));
    }

    // The old badge goes first, because the new note may have none and a second one would
    // otherwise be added over it.
    if (m_badgeView) {
        m_badgeView->removeFromSuperview();
        m_badgeView.reset();
    }
    const Badge badge = badgeFor(n);
    if (!badge.text.isEmpty()) {
        BadgeViewStyle style;
        style.text = blend(
            n.highlightColor(InterfaceTheme::defaultBackgroundColor()), RgbaColor { 0, 0, 0, 1 }, 0.7);
        style.inset = rowColor;
        style.framed = false;
        style.frame = Qt::white;
        style.scale = badge.scale;
        style.shining = false;
        m_badgeView = std::make_shared<BadgeView>(m_pageNoView->bounds());
        m_badgeView->setStyle(style);
        m_badgeView->setText(badge.text);
        m_pageNoView->addSubview(m_badgeView);
    }
    const bool foldedOpen = m_tableView && m_tableView->foldScale() > 1;
    // Dimmed to 0.3 only when the note has no title, the outline is narrow and the fold scale is
    // above 1; set explicitly otherwise, so a reused cell does not stay dimmed.
    m_pageNoView->setAlpha(!title.isEmpty() ? 1 : (outlineWidth() <= kNarrowOutline && foldedOpen ? 0.3 : 1));

    setSimpleImage(*m_menuBtn, QStringLiteral("menu44"));
    m_menuBtn->setHidden(true);
    // Comes last because it needs the title's final text, font, width and height.
    fitTitleFont();
}

// Sizes the picture to the measured excerpt height and keeps its proportions: a 600 by 200 picture
// at height 50 becomes 150 by 50. The caller must already have checked that the picture's size is
// not zero.
void DigestTableViewCell::showExcerptPicture(const CvBookNote &n, qreal excerptHeight)
{
    const QVariantMap pic = n.highlight_pic();
    const QSizeF s = pic.value(QStringLiteral("size")).toSizeF();
    QRectF f = m_highlightImgView->frame();
    f = QRectF(f.x(), 8, std::ceil(s.width() * excerptHeight / s.height()), std::ceil(excerptHeight));
    m_highlightImgView->setFrame(f);
    m_highlightImgView->setHidden(false);
    m_highlightImgViewMin->setHidden(false);
    // Clears the picture of the previous note, which would otherwise remain visible until the new
    // one has loaded.
    m_highlightImgView->setImage(Image());
    Layer *layer = m_highlightImgView->layer();
    layer->setShadowColor(Qt::black);
    layer->setShadowOpacity(0.5);
    layer->setShadowRadius(2);
    layer->setShadowOffset(QSizeF(1, 1));
    const qreal scale = screenScale();
    const QString paint = pic.value(QStringLiteral("paint")).toString();
    // The key contains the size in pixels, so the same picture at another row width or screen
    // scale is cached separately. The load request below must use this same key and size, or the
    // lookup after it would miss.
    m_excerptImageKey = DigestTableView::imageKey(paint, n.noteid(), f.size() * scale);
    if (!m_tableView)
        return;
    if (const auto cached = m_tableView->imageCache().object(m_excerptImageKey)) {
        didLoadImage(*cached);
        return;
    }
    m_tableView->loadExcerptImage(m_excerptImageKey, paint, f.size() * scale);
    // A load run at once (the outline being rendered) has filled the cache before this row is
    // shown, so the table's delivery could not reach it.
    if (const auto loaded = m_tableView->imageCache().object(m_excerptImageKey))
        didLoadImage(*loaded);
}

// Does not check which picture it receives, so the caller has to make sure the image belongs to
// the note now in this row. Without a note the image is dropped.
void DigestTableViewCell::didLoadImage(const ui::Image &image)
{
    if (!m_note)
        return;
    m_highlightImgView->setImage(image);
    const QVariant question = m_note->questionPart();
    const QString paint = m_note->highlight_pic().value(QStringLiteral("paint")).toString();
    // The compact view gets the image only when the question is the very picture shown as the
    // excerpt, recognised by an equal paint value.
    if (question.typeId() == QMetaType::QVariantMap
        && question.toMap().value(QStringLiteral("paint")).toString() == paint) {
        m_highlightImgViewMin->setImage(image);
        m_highlightImgViewMin->setHidden(false);
    }
}

void DigestTableViewCell::fitTitleFont()
{
    const QString title = m_noteLabel->text();
    if (title.isEmpty())
        return;
    QFont font = m_noteLabel->font();
    // Shrinks the font by a fifth, rounded down, until the title fits its frame. An 18 point title
    // goes to 14 and then 11; the next step would be 8, below the minimum of 9, so it stays at 11
    // even if the text is still too tall.
    while (heightFromString(title, font, m_noteLabel->frame().width()).height()
        > m_noteLabel->frame().height()) {
        const qreal smaller = std::floor(font.pointSizeF() * 0.8);
        if (smaller < 9)
            break;
        font = Font::withSize(font, smaller);
        m_noteLabel->setFont(font);
    }
}
