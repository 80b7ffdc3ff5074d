/*
 * Lets the user tick which parts of a note form its question and mask areas of the resulting
 * picture. Each change of ticks renders the chosen parts again into the mask editor; with no tick,
 * the note's automatic part stands in. Saving takes one of two ways: several parts or any mask
 * become a flattened picture stored as an extra comment item, while a single part is stored as a
 * number only. Row numbers count from 0 and part numbers from 1, so row + 1 is the part
 * throughout, and comment items start at row 2.
 */
#include "review/QuestionIndexViewController.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/MD5Additions.h"
#include "base/media/BlurredCopy.h"
#include "base/media/MediaImages.h"
#include "base/views/FlatUIKit.h"
#include "mindmap/MindMapThumbnailRender.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/GraphicsContext.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "review/MaskEditController.h"
#include "review/MaskShape.h"
#include "review/QuestionPicture.h"
#include "review/ReviewNotifications.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kCellIdentifier = QStringLiteral("QuestionIndexCell");
// Delayed calls are queued under these names, so a newer request can cancel the one still waiting.
const QByteArray kCheckSelect = QByteArrayLiteral("checkSelect");
const QByteArray kUpdateQuestionImage = QByteArrayLiteral("updateQuestionImage");
const QString kMasks = QStringLiteral("masks");

// A comment that is only a link to another note asks nothing.
bool isNoteLink(const QString &text)
{
    // Compiled once, on the first call, since the check runs again for every height and cell the
    // table asks for.
    static const QRegularExpression link(QStringLiteral("\\brevuvivudivud://note/[a-zA-Z0-9\\-]+\\b"));
    return link.match(text).hasMatch();
}

} // namespace

QuestionIndexViewController::QuestionIndexViewController() = default;

QuestionIndexViewController::~QuestionIndexViewController()
{
    // Waiting calls capture this, so they must be gone before the object is. The table is shared
    // and may outlive the controller, hence its plain pointers back are cleared too.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

// Before the view is loaded only the note is kept; viewDidLoad then fills the table and sets the
// ticks.
void QuestionIndexViewController::setNote(const std::shared_ptr<CvBookNote> &note)
{
    m_note = note;
    if (m_tableView) {
        m_tableView->reloadData();
        selectInitialRows();
    }
}

int QuestionIndexViewController::rowCount() const
{
    // Rows 0 and 1 are parts 1 and 2, and the comment items follow: a note with 3 comments has 5
    // rows, the last one being part 5. Hidden parts are counted as well.
    return m_note ? int(m_note->notes().size()) + 2 : 0;
}

bool QuestionIndexViewController::rowShows(int row) const
{
    if (!m_note || row < 0 || row >= rowCount())
        return false;
    // The saved picture question is itself a comment item; offering it would let a question
    // contain its own earlier picture.
    if (row >= 2 && CvBookNote::isComplexQuestionItem(m_note->notes().at(row - 2).toMap()))
        return false;
    const QVariant part = m_note->subnotePartFromIndex(row + 1, true);
    if (!part.isValid())
        return false;
    if (part.typeId() == QMetaType::QString) {
        const QString text = part.toString();
        return !text.isEmpty() && !isNoteLink(text);
    }
    // A part that is not text, such as a picture's map, shows without a further check.
    return true;
}

int QuestionIndexViewController::selectedRow() const
{
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> QuestionIndexViewController::selectedRows() const
{
    QList<int> rows;
    if (m_tableView) {
        for (const ui::IndexPath &p : m_tableView->indexPathsForSelectedRows())
            rows << p.row;
    }
    // Sorted so that parts are rendered and stored from top to bottom whatever order the table
    // reports, and so that selectedRow gives the topmost tick.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QuestionIndexViewController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 480, 320));
    root->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    m_tableView = std::make_shared<ui::TableView>(QRectF(0, 0, 160, 320));
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // Ticks: editing with multiple selection, never left.
    m_tableView->setEditingPermanent(true);
    root->addSubview(m_tableView);
    // Made together with the table, because selectInitialRows, run from viewDidLoad, already hands
    // it the stored masks.
    m_maskController = std::make_shared<MaskEditController>();
    addChildViewController(m_maskController);
    root->addSubview(m_maskController->sharedView());
    setView(root);
}

void QuestionIndexViewController::viewDidLoad()
{
    ui::NavigationItem *item = navigationItem();
    item->setTitle(localized("SetQuestion"));
    item->setLeftBarButtonItem(ui::BarButtonItem::withTitle(localized("Close"),
        ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { dismissModalViewController(); }));
    item->setRightBarButtonItem(ui::BarButtonItem::withTitle(
        localized("Save"), ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { saveQuestion(); }));
    m_tableView->reloadData();
    selectInitialRows();
}

void QuestionIndexViewController::viewDidAppear(bool)
{
    checkSelect();
    // Appearing again before the delay has run out restarts it, so one picture is rendered, not
    // two.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kUpdateQuestionImage, {});
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kUpdateQuestionImage, {},
        kFirstPictureDelayMs, [this] { updateQuestionImage(); });
}

void QuestionIndexViewController::viewWillLayoutSubviews()
{
    // Everything starts under the navigation bar, which lies over the top of the view.
    QRectF frame = view()->bounds();
    if (ui::NavigationController *holder = navigationController()) {
        const ui::View *bar = holder->navigationBar();
        // The bar's lower edge is converted into this view's coordinates. A bar wholly above the
        // view counts as 0, and the top is held at the frame's bottom, so the height left cannot
        // become negative.
        const qreal top = bar ? qMax<qreal>(0, bar->convertRectTo(bar->bounds(), view()).bottom()) : 0;
        frame.setTop(qMin(frame.bottom(), top));
    }
    // The mask editor is a square at the right of a wide screen, at the bottom of a tall one.
    const qreal x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    // A space of 1000 by 600 gives a table 400 wide beside a 600 square; one of 600 by 1000 gives
    // a table 400 high above a 600 square.
    if (w >= h) {
        m_tableView->setFrame(QRectF(x, y, w - h, h));
        m_maskController->view()->setFrame(QRectF(x + w - h, y, h, h));
    } else {
        m_tableView->setFrame(QRectF(x, y, w, h - w));
        m_maskController->view()->setFrame(QRectF(x, y + h - w, w, w));
    }
}

void QuestionIndexViewController::selectRow(int row)
{
    m_tableView->selectRowAtIndexPath(
        ui::IndexPath::forRow(row, 0), false, ui::TableView::ScrollPosition::None);
}

void QuestionIndexViewController::selectInitialRows()
{
    // selectedRows returns a list of its own, so unticking inside the loop does not disturb the
    // iteration.
    for (int row : selectedRows())
        m_tableView->deselectRowAtIndexPath(ui::IndexPath::forRow(row, 0), false);
    if (!m_note)
        return;
    const int part = m_note->questionIndex();
    const QVariantMap complex = part > 0 ? m_note->complexQuestion() : QVariantMap();
    if (!complex.isEmpty()) {
        const QVariantList masks = MaskShape::validRecords(complex.value(kMasks));
        if (!masks.isEmpty())
            m_maskController->setMasks(masks);
        for (const QVariant &v : complex.value(CvBookNote::kMultiQuestionKey).toList()) {
            // Stored numbers are parts: 1 and 4 tick rows 0 and 3. An entry that is no number
            // reads as 0 and is skipped, as is a part that no longer shows.
            const int index = v.toInt();
            if (index > 0 && rowShows(index - 1))
                selectRow(index - 1);
        }
    } else if (part > 0 && rowShows(part - 1)) {
        selectRow(part - 1);
    }
    // If none of the stored parts could be ticked, this ticks the automatic one.
    checkSelect();
}

// Ticks the automatic part only when nothing is ticked, so it can be called at any time without
// touching the user's choice. A note without an automatic part, or one whose automatic part is
// hidden, stays unticked.
void QuestionIndexViewController::checkSelect()
{
    if (!m_note || !m_tableView || !selectedRows().isEmpty())
        return;
    const int part = m_note->autoQuestionIndex().value_or(0);
    if (part > 0 && rowShows(part - 1))
        selectRow(part - 1);
}

int QuestionIndexViewController::numberOfRowsInSection(ui::TableView *, int)
{
    return rowCount();
}

std::optional<qreal> QuestionIndexViewController::heightForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    // Hidden rows keep their place at height 0. Leaving them out would shift the rows below, and
    // row + 1 would no longer be the part number.
    return rowShows(indexPath.row) ? kRowHeight : 0;
}

std::shared_ptr<ui::TableViewCell> QuestionIndexViewController::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    std::shared_ptr<ui::TableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCellIdentifier);
    ui::Label *label = cell->textLabel();
    // A hidden row gets an invalid part, which leaves both its text and its picture empty.
    const QVariant part = m_note && rowShows(indexPath.row)
        ? m_note->subnotePartFromIndex(indexPath.row + 1, true)
        : QVariant();
    label->setText(part.typeId() == QMetaType::QString ? part.toString() : QString());
    label->setFont(ui::Font::systemFont(14));
    label->setTextColor(toQColor(InterfaceTheme::defaultTintColor()));
    label->setNumberOfLines(0);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.3);
    // A picture part (a drawing, a picture excerpt, a linked note's picture) shows its picture.
    ui::Image picture;
    if (part.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = part.toMap();
        const QSizeF size = map.value(QStringLiteral("size")).toSizeF();
        const QImage image = LoadMediaImageEx(
            map.value(QStringLiteral("paint")).toString(), true, size.width(), size.height());
        if (!image.isNull())
            picture = ui::Image(image, image.devicePixelRatio());
    }
    // Set even when null: a reused cell would otherwise keep the picture of its former row.
    cell->imageView()->setImage(picture);
    cell->imageView()->setClipsToBounds(true);
    return cell;
}

bool QuestionIndexViewController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    return rowShows(indexPath.row);
}

void QuestionIndexViewController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &)
{
    updateQuestionImage();
}

void QuestionIndexViewController::didDeselectRowAtIndexPath(ui::TableView *, const ui::IndexPath &)
{
    // The delay leaves time to untick one row and tick another before the automatic part comes
    // back, and each further untick starts it anew.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kCheckSelect, {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kCheckSelect, {}, kCheckSelectDelayMs, [this] {
            checkSelect();
            updateQuestionImage();
        });
    // Without waiting for the tick to return, the picture already shows the automatic part, since
    // questionBackgroundImage falls back to it by itself.
    updateQuestionImage();
}

// ---- Pictures ---------------------------------------------------------------------------------

QSizeF QuestionIndexViewController::getSizeOfNote(const std::shared_ptr<CvBookNote> &note, qreal width)
{
    return MindMapThumbnailRender::getSizeOfNote(note, width);
}

// Renders the ticked rows, or the automatic part's row when there are none. The image is null
// without a note or when neither gives a row.
QImage QuestionIndexViewController::questionBackgroundImage() const
{
    if (!m_note)
        return {};
    QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        const int part = m_note->autoQuestionIndex().value_or(0);
        if (part <= 0)
            return {};
        rows << part - 1;
    }
    return QuestionPicture::render(*m_note, rows);
}

void QuestionIndexViewController::updateQuestionImage()
{
    const QImage picture = questionBackgroundImage();
    if (picture.isNull() || !m_maskController)
        return;
    // Drawn in place over the notebook colour: one picture's worth of memory per tick, no copy.
    QImage shown(picture.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(toQColor(InterfaceTheme::defaultNotebookColor()));
    QPainter(&shown).drawImage(0, 0, picture);
    shown.setDevicePixelRatio(picture.devicePixelRatio());
    m_maskController->setImage(ui::Image(shown, picture.devicePixelRatio()));
}

// Makes the picture to be stored: the chosen parts with the masks drawn over them, their inside
// filled from a blurred copy. It reads the ticks and masks as they stand now, so it has to run
// before the screen closes.
QImage QuestionIndexViewController::questionImage() const
{
    // The stored picture is the same under every theme.
    InterfaceTheme::setDisableTheme(true);
    const QImage picture = questionBackgroundImage();
    const QColor paper = toQColor(InterfaceTheme::defaultNotebookColor());
    // Switched back before the null check, because returning first would leave the theme disabled
    // for the whole app. The paper colour is read above for the same reason: it must be the
    // unthemed one.
    InterfaceTheme::setDisableTheme(false);
    if (picture.isNull())
        return {};
    const qreal scale = picture.devicePixelRatio();
    // Masks are kept in points, so the drawing context uses points as well: 800 by 600 pixels at a
    // ratio of 2 are 400 by 300.
    const QSizeF size = QSizeF(picture.size()) / scale;
    // The blur starts from a JPEG, which has no transparency: the picture goes onto its paper first,
    // or the masks would show black where the picture is clear.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(paper);
    QPainter(&flat).drawImage(0, 0, picture);
    flat.setDevicePixelRatio(scale);
    const QImage blurred = BlurredCopy::make(flat, MaskEditController::kBlurStrength);
    ui::GraphicsContext::ImageContext context(size, false, scale);
    QPainter &p = context.painter();
    // The rendered picture goes in here, not the flattened one, which serves only as the source of
    // the blur.
    p.drawImage(QRectF(QPointF(), size), picture);
    m_maskController->drawMasksInContext(p, ui::Image(blurred, scale), false);
    return context.image();
}

void QuestionIndexViewController::dismissModalViewController()
{
    // The screen may be presented itself or sit in a navigation controller that is; closing goes
    // through whichever controller did the presenting.
    if (ViewController *presenting = presentingViewController())
        presenting->dismissViewController(true);
    else if (ViewController *holder = navigationController(); holder && holder->presentingViewController())
        holder->presentingViewController()->dismissViewController(true);
}

// Stores the choice, tells the rest of the app, then closes. When the picture cannot be made, an
// alert appears and the screen stays open with ticks and masks untouched.
void QuestionIndexViewController::saveQuestion()
{
    auto &center = fnd::NotificationCenter::defaultCenter();
    const std::shared_ptr<CvBookNote> note = m_note;
    if (note) {
        // With automatic part 3, a lone tick on row 2 clears the list, and 0 is stored in place of
        // 3. Without an automatic part the comparison is with -1, which no row equals.
        QList<int> rows = selectedRows();
        // The automatic part alone is no choice: it stays automatic.
        if (rows.size() == 1 && rows.first() == note->autoQuestionIndex().value_or(0) - 1)
            rows.clear();
        // A part number has no room for masks, so a single mask is enough to require the picture
        // form. The list may then be empty, yet questionImage reads the ticks afresh and still
        // draws the automatic part.
        if (rows.size() > 1 || !m_maskController->masks().isEmpty()) {
            if (!savePictureQuestion(*note, rows)) {
                tellNothingSaved();
                return;
            }
        } else {
            saveSinglePart(*note, rows);
        }
        // Posted after the commit, so that listeners reading the note find the new question.
        center.post(notif::kReloadDigestNotes, this,
            { { QStringLiteral("note"), QVariant::fromValue(note) },
                { QStringLiteral("command"), QStringLiteral("modify") } });
        EditCommit::tellPanes(
            StoreChange { StoreChange::Note, note->topicid() }, static_cast<const void *>(this));
    }
    dismissModalViewController();
    center.post(notif::kQuestionSaved, this);
}

// Everything that can fail comes before the edit is opened, so a false result means the note and
// its media are unchanged.
bool QuestionIndexViewController::savePictureQuestion(CvBookNote &note, const QList<int> &rows)
{
    const QImage picture = questionImage();
    if (picture.isNull())
        return false;
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG"))
            return false;
    }
    // The hash of the PNG bytes is the media key, so saving an identical picture again finds it
    // present and does not store it twice.
    const QString md5 = DataMD5Hex(png);
    QVariantList indices;
    // Comment rows are numbered as if the old picture question were already gone. Row 4 is comment
    // 2 in the current list; if displayIndexFromInnerIndex gives 1 for it, part 4 is stored
    // instead of 5.
    for (int row : rows)
        indices << (row + 1 <= 2 ? row + 1 : 3 + note.displayIndexFromInnerIndex(row - 2));
    const QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatio();
    const QVariantMap item { { QStringLiteral("type"), QStringLiteral("PaintNote") },
        { QStringLiteral("paint"), md5 }, { QStringLiteral("size"), size },
        { CvBookNote::kMultiQuestionKey, indices }, { kMasks, m_maskController->masks() } };
    CvModelTool *tool = CvModelTool::sharedInstance();
    EditCommit edit(QStringLiteral("changeQuestionIndex"),
        { { QStringLiteral("topicid"), note.topicid() }, { QStringLiteral("noteid"), note.noteid() } });
    if (!tool->hasMedia(md5))
        tool->setMedia(png, md5);
    // At most the new picture question remains: the former one is taken out before this one is
    // appended, which leaves the numbers of the other comments as computed above.
    QVariantList items = note.notesRemovingComplexQuestion();
    items << item;
    note.setNotesAndUpdateMediaList(items);
    // The new item is last: with 3 items it is comment 2, which is part 5, and 3 + 2 gives that.
    note.setQuestionIndex(int(items.size()) + 2);
    note.setNote_date(fnd::Clock::now());
    edit.commit();
    return true;
}

void QuestionIndexViewController::saveSinglePart(CvBookNote &note, const QList<int> &rows)
{
    // 0 stands for the automatic choice, which is what an emptied row list means here.
    int index = rows.isEmpty() ? 0 : rows.first() + 1;
    // The choice is on disk before the screen goes.
    EditCommit edit(QStringLiteral("changeQuestionIndex"),
        { { QStringLiteral("topicid"), note.topicid() }, { QStringLiteral("noteid"), note.noteid() } });
    // A picture question gives way to the single part: comment numbers that counted its item are
    // taken as shown.
    if (note.notesRemovingComplexQuestion().size() != note.notes().size()) {
        // Worked out before the list is replaced, because index - 3 counts in the list that still
        // holds the picture question. Parts 1 and 2 are no comments and keep their numbers.
        if (index >= 3)
            index = 3 + note.displayIndexFromInnerIndex(index - 3);
        note.setNotesAndUpdateMediaList(note.notesRemovingComplexQuestion());
    }
    note.setQuestionIndex(index);
    note.setNote_date(fnd::Clock::now());
    edit.commit();
}

void QuestionIndexViewController::tellNothingSaved()
{
    // Without a loaded view there is no window, and the alert is built but not shown.
    ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    m_saveFailureAlert = ui::AlertController::alertControllerWithTitle(
        localized("QuestionNotSavedTitle"), localized("QuestionNotSaved"), ui::AlertController::Style::Alert);
    m_saveFailureAlert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    if (window)
        m_saveFailureAlert->showInWindow(window);
}
