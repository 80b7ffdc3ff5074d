// What the notebook chooser puts into its cells: title, note count, tags, the notebook's picture,
// the pictures of its books' covers and of its mind map (drawn off the main thread, kept by
// notebook), and the sync-mode switch of the cloud setting mode.
#include "library/CvUITopicSelectController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "library/CvTopicCollectionViewCell.h"
#include "library/CvTopicSelectTableViewCell.h"
#include "library/CvUITopicSwitchController.h"
#include "library/CvUIUserSwitchController.h"
#include "library/NotebookBadge.h"
#include "library/NotebookListHost.h"
#include "library/NotebookOwnerKind.h"
#include "library/NotebookSyncSwitch.h"
#include "model/AppStoreServices.h"
#include "model/CvBookTag.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/DropboxSyncManager.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/PngImage.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TableView.h"

#include <QDebug>

namespace {

const QString kTitleFace = QStringLiteral("Helvetica");
constexpr qreal kCurrentTitleSize = 18;
constexpr qreal kOtherTitleSize = 15;
constexpr qreal kTitleMeasureWidth = 130;
constexpr qreal kTagsFontSize = 12;
constexpr qreal kBadgeScale = 0.8;
constexpr qreal kVeilAlpha = 0.7;
constexpr QSizeF kPickerMapSize(512, 512);
constexpr QSizeF kGridItem(200, 200);
// This height is kept free of pictures in a card: of the 200 of kGridItem, 130 remain for the
// cover, and the map is requested at twice that, 260.
constexpr qreal kUnderPictures = 70;
constexpr QSizeF kRowCoverSize(256, 256);
constexpr qreal kGridMapZoom = 0.15;
constexpr qreal kRowMapZoom = 0.3;
const QColor kShadow = QColor::fromRgbF(0.2, 0.2, 0.2);

// The border of a map picture: the shelf colour 80 % over the background.
QColor mapBorder()
{
    const QColor shelf = toQColor(InterfaceTheme::defaultBookShelfColor());
    const QColor back = toQColor(InterfaceTheme::defaultBackgroundColor());
    return FlatUIKit::mix(shelf, back, 0.8);
}

// The zero offset spreads the shadow evenly around the view, so the radius alone decides how far
// it reaches.
void shadow(ui::ImageView &view, qreal radius)
{
    ui::Layer *layer = view.layer();
    layer->setShadowOffset(QSizeF(0, 0));
    layer->setShadowColor(kShadow);
    layer->setShadowRadius(radius);
    layer->setShadowOpacity(0.5);
}

void showBadge(ui::View &holder, int count)
{
    // Cells are reused, so the holder may still carry the badge of an earlier notebook; without
    // this loop the counts would pile up on each other. Whatever else is put into the holder goes
    // too.
    for (const ui::ViewPtr &old : holder.subviews())
        old->removeFromSuperview();
    auto badge = notebookBadge(QString::number(count), kBadgeScale);
    badge->setFrame(holder.bounds());
    holder.addSubview(badge);
}

// Shows or hides the sync-mode switch and the veil together, so that a reused cell also loses them
// once the cloud setting mode is off. Both take the notebook colour, the switch as it is and the
// veil at alpha 0.7, which lets the cell's content show through.
void veil(ui::View &grayView, FUISegmentedControl &control, bool cloudSettingMode)
{
    const QColor notebook = toQColor(InterfaceTheme::defaultNotebookColor());
    control.setHidden(!cloudSettingMode);
    grayView.setHidden(!cloudSettingMode);
    control.setBackgroundColor(notebook);
    QColor veiled = notebook;
    veiled.setAlphaF(kVeilAlpha);
    grayView.setBackgroundColor(veiled);
}

} // namespace

int CvUITopicSelectController::getNoteCount(const QString &topicid)
{
    return CvUIUserSwitchController::getNoteCount(topicid, true);
}

QImage CvUITopicSelectController::cachedCover(const QString &topicid) const
{
    // A null image stands both for a missing cache and for a notebook not in it, and callers take
    // it as the sign to request a picture. The image is returned by value because the cache owns
    // the object and may delete it on a later insert; the copy shares the pixels and stays valid.
    const QImage *image = m_bookThumbCache ? m_bookThumbCache->object(topicid) : nullptr;
    return image ? *image : QImage();
}

QImage CvUITopicSelectController::cachedMap(const QString &topicid) const
{
    const QImage *image = m_boardThumbCache ? m_boardThumbCache->object(topicid) : nullptr;
    return image ? *image : QImage();
}

// Fills a card that may have shown another notebook before, so each property is set for both
// outcomes instead of only when it applies. Pictures come from the caches; a missing one is
// blanked here and requested, and coverArrived or saveMindMapThumbnail puts it in later by looking
// for the card through its topic.
void CvUITopicSelectController::fillGridCell(CvTopicCollectionViewCell &cell, int index)
{
    cell.controller = this;
    cell.multiSelView()->setHidden(!m_editing);
    const std::shared_ptr<CvTopic> topic = topicAt(index);
    // Stored before the null check: a card without a notebook must not keep its old topic, or a
    // late picture of that notebook would still be matched to it.
    cell.topic = topic;
    if (!topic)
        return;
    const QString topicid = topic->topicid();
    cell.cloudModeSwitch()->setSelectedSegmentIndex(NotebookSyncSwitch::segmentOf(*topic));

    ui::Label *title = cell.titleLabel();
    title->setText(topic->title());
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setNumberOfLines(0);
    title->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    // With a current notebook, it stands out in bold 18 against 15 for the others. Without one,
    // the size is worked out from the title's text and a width of 130.
    if (!m_currentTopic.isEmpty())
        title->setFont(topicid == m_currentTopic
                ? ui::Font::boldSystemFont(kCurrentTitleSize)
                : ui::Font::fontWithNameOrSystem(kTitleFace, kOtherTitleSize));
    else
        title->setFont(ui::Font::fontWithNameOrSystem(
            kTitleFace, CvUITopicSwitchController::titleFontSize(topic->title(), kTitleMeasureWidth)));

    // The cover gets half the card's width and the height left above the texts: 200 * 0.5 by 200 -
    // 70, so 100 x 130.
    showCover(*cell.bookThumb(), *cell.contentView(), topicid,
        QSizeF(kGridItem.width() * 0.5, kGridItem.height() - kUnderPictures));

    // A current notebook alone decides here; whether there are notes to copy or a map to import is
    // not looked at.
    const bool picker = !m_currentTopic.isEmpty();
    cell.setBackgroundColor(Qt::transparent);
    cell.boardThumb()->setHidden(false);
    cell.bookThumb()->setHidden(picker);
    cell.noteCountView()->setHidden(picker);

    const QImage map = cachedMap(topicid);
    cell.boardThumb()->setImage(map.isNull() ? ui::Image() : ui::Image(map));
    // No check for a running render is needed at this place, since requestMap drops repeated
    // requests itself. Without a current notebook the size is 200 x (200 - 70) * 2, so 200 x 260.
    if (map.isNull())
        requestMap(topicid,
            picker ? kPickerMapSize : QSizeF(kGridItem.width(), (kGridItem.height() - kUnderPictures) * 2),
            kGridMapZoom, true);
    cell.boardThumb()->setClipsToBounds(true);
    cell.boardThumb()->layer()->setBorderColor(mapBorder());
    cell.boardThumb()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));

    showBadge(*cell.noteCountView(), getNoteCount(topicid));

    // The list stays empty in the cloud setting mode and with a current notebook, and setting the
    // empty text then clears the tags of a reused card. Tags without a name are left out; two tags
    // named A and B give "A;B".
    QStringList names;
    if (!m_cloudSettingMode && !picker) {
        for (const auto &tag : CvModelTool::sharedInstance()->getTopicTags(topic))
            if (tag && !tag->tagname().isEmpty())
                names << tag->tagname();
    }
    ui::Label *tags = cell.tagsLabel();
    tags->setText(names.join(QLatin1Char(';')));
    tags->setTextAlignment(ui::TextAlignment::Center);
    tags->setFont(ui::Font::systemFont(kTagsFontSize));
    tags->setTextColor(toQColor(InterfaceTheme::defaultTintColor()));

    // The selection is kept by notebook id in m_selectTopics, not by card, so it is put back
    // whenever a card is filled. It is neither animated nor scrolled to, so that filling cards
    // does not move the grid. The grid has one section, which makes the list index the item
    // number.
    if (m_selectTopics.contains(topicid))
        m_collectionView->selectItemAtIndexPath(
            ui::IndexPath { 0, index }, false, ui::CollectionView::ScrollPosition::None);
    veil(*cell.grayView(), *cell.cloudModeSwitch(), m_cloudSettingMode);
}

// The row's counterpart of fillGridCell, with the same duty to set everything anew on a reused
// cell. It differs in that the cover stays visible with a current notebook, and that tags become
// buttons instead of one line of text.
void CvUITopicSelectController::fillTableCell(CvTopicSelectTableViewCell &cell, int index)
{
    const std::shared_ptr<CvTopic> topic = topicAt(index);
    cell.topic = topic;
    cell.controller = this;
    if (!topic)
        return;
    const QString topicid = topic->topicid();
    veil(*cell.grayView(), *cell.cloudModeSwitch(), m_cloudSettingMode);
    cell.cloudModeSwitch()->setSelectedSegmentIndex(0);
    cell.cloudModeSwitch()->setSelectedSegmentIndex(NotebookSyncSwitch::segmentOf(*topic));

    ui::Label *title = cell.textLabel();
    title->setText(topic->title());
    const AppStoreServices *services = AppStoreServices::current();
    // Missing services count the same as Dropbox not being signed in, and the Evernote test below
    // decides.
    const DropboxSyncManager *dropbox = services ? services->dropboxSyncManager() : nullptr;
    const QString author = topic->string(attr::kAuthor);
    if (dropbox && dropbox->isAuthenticated())
        cell.authorLabel()->setText(
            (topic->syncmode().toLongLong() & 1) == 0 && topic->value(attr::kUsn).toLongLong() != 0
                ? localized("DropboxStr").replace(QLatin1String("%@"), author)
                : localized("NoneAuthor"));
    else
        cell.authorLabel()->setText(NotebookInEvernoteAccount(*topic) && !author.isEmpty()
                ? localized("EvernoteStr").replace(QLatin1String("%@"), author)
                : localized("NoneAuthor"));
    cell.authorLabel()->setHidden(true);
    const bool picker = !m_currentTopic.isEmpty();
    title->setFont(picker && topicid == m_currentTopic
            ? ui::Font::boldSystemFont(kCurrentTitleSize)
            : ui::Font::fontWithNameOrSystem(kTitleFace, kOtherTitleSize));
    title->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));

    // The notebook's own picture, else the map icon.
    const QVariantList pictures = topic->listValue(attr::kThumbnails);
    // The picture is the second entry of the list, so at least two are needed. Bytes that do not
    // decode as PNG give a null image as well, and the row falls back to the icon.
    const QImage picture
        = pictures.size() > 1 ? QImage::fromData(fnd::PngImage::bytesOf(pictures.at(1)), "PNG") : QImage();
    if (!picture.isNull()) {
        cell.imageView()->setImage(ui::Image(picture));
        cell.imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
        shadow(*cell.imageView(), 2);
    } else {
        cell.imageView()->setImage(FlatUIKit::tintedImage(ui::Image::imageNamed(QStringLiteral("mind_map50")),
            toQColor(InterfaceTheme::defaultTintColor())));
        cell.imageView()->setContentMode(ui::ContentMode::Center);
        // Radius 0 takes back the blur that a picture shown earlier in this reused cell may have
        // left.
        shadow(*cell.imageView(), 0);
    }

    showCover(*cell.bookThumb(), *cell.contentView(), topicid, kRowCoverSize);

    cell.setBackgroundColor(Qt::transparent);
    // The copy button needs both a current notebook and something to hand over, either notes or a
    // map file.
    cell.cpyBtn()->setHidden(!picker || (m_notes.isEmpty() && m_importURL.isEmpty()));
    cell.imageView()->setHidden(picker);
    cell.noteCountView()->setHidden(picker);
    cell.menuBtn()->setHidden(true);
    cell.boardThumb()->setHidden(false);
    cell.bookThumb()->setHidden(false);

    const QImage map = cachedMap(topicid);
    cell.boardThumb()->setImage(map.isNull() ? ui::Image() : ui::Image(map));
    // requestMap makes the same test; asking first spares working out the size while a render is
    // on its way. Without a current notebook the size follows the view: a width of 800 gives (800
    // - 120) * 2, so 1360 x 200.
    if (map.isNull() && !m_boardThumbWaitMap.contains(topicid)) {
        const qreal width = isViewLoaded() ? view()->bounds().width() : 0;
        requestMap(topicid, picker ? kPickerMapSize : QSizeF((width - 120) * 2, 200), kRowMapZoom, false);
    }
    cell.boardThumb()->layer()->setBorderColor(mapBorder());
    cell.boardThumb()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));

    showBadge(*cell.noteCountView(), getNoteCount(topicid));

    QList<CvTopicSelectTableViewCell::TagButton> buttons;
    if (!picker && !m_cloudSettingMode) {
        const QRectF label = title->frame();
        // Tags are laid out from the title's right edge to the left, each 80 wide with a gap of
        // 10. With the edge at 500 they start at 420, 330 and 240. A tag without a name is skipped
        // before x moves, so it leaves no hole.
        qreal x = label.right() - 80;
        for (const auto &tag : CvModelTool::sharedInstance()->getTopicTags(topic)) {
            if (!tag || tag->tagname().isEmpty())
                continue;
            auto back = std::make_shared<ui::View>(QRectF(x, 60, 80, 20));
            back->layer()->setCornerRadius(10);
            back->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
            auto button = ui::Button::buttonWithType(ui::Button::ButtonType::System);
            // The button is 10 taller than its rounded background, for a larger touch area, and
            // starts 5 higher, so both are centred on y = 70.
            button->setFrame(QRectF(x, 55, 80, 30));
            button->setTitle(tag->tagname(), ui::ControlStateNormal);
            button->titleLabel()->setFont(ui::Font::systemFont(kTagsFontSize));
            buttons.append({ tag, back, button });
            x -= 90;
        }
    }
    // Handed over even when empty, so that a reused row is also told when there are no tags to
    // show.
    cell.setTagButtons(std::move(buttons));
    if (m_selectTopics.contains(topicid))
        if (const auto path = m_tableView->indexPathForCell(&cell))
            m_tableView->selectRowAtIndexPath(*path, false, ui::TableView::ScrollPosition::None);
}

// Shows the cover or blanks the view and requests it. The cache holds the cover unblended, and
// blending is done at each showing. The size counts only for a request: the cache is keyed by the
// notebook alone, so a cached cover is shown whatever size it was drawn at.
void CvUITopicSelectController::showCover(
    ui::ImageView &thumb, ui::View &content, const QString &topicid, const QSizeF &size)
{
    shadow(thumb, 1);
    content.bringSubviewToFront(&thumb);
    const QImage cover = cachedCover(topicid);
    thumb.setImage(cover.isNull() ? ui::Image() : ui::Image(CvUITopicSwitchController::blendedImage(cover)));
    if (cover.isNull())
        requestCover(topicid, size);
}

void CvUITopicSelectController::requestCover(const QString &topicid, const QSizeF &size)
{
    if (!m_listHost)
        return;
    // The answer may come after the chooser is gone, so the callback holds it weakly and then does
    // nothing. This requires the chooser to be owned by a shared_ptr. Without a host no cover is
    // requested and the view stays blank.
    const std::weak_ptr<ui::ViewController> weak = shared_from_this();
    m_listHost->renderCoverThumbnail(topicid, size, [weak](const QImage &image, const QString &id) {
        if (const auto chooser = std::static_pointer_cast<CvUITopicSelectController>(weak.lock()))
            chooser->coverArrived(image, id);
    });
}

// Runs when the host has drawn a cover and must be on the main thread, as it changes views and the
// cache. It searches the visible cells of the list now showing by notebook id, because the cell
// that made the request may have been given another notebook since.
void CvUITopicSelectController::coverArrived(const QImage &image, const QString &topicid)
{
    // The cell that shows the notebook now, if any: cells are reused while covers are drawn.
    ui::ImageView *target = nullptr;
    if (showsGrid()) {
        for (ui::TableViewCell *visible : m_collectionView->visibleCells()) {
            auto *card = static_cast<CvTopicCollectionViewCell *>(visible);
            if (card->topic && card->topic->topicid() == topicid) {
                target = card->bookThumb();
                break;
            }
        }
    } else if (m_tableView) {
        for (ui::TableViewCell *visible : m_tableView->visibleCells()) {
            auto *row = static_cast<CvTopicSelectTableViewCell *>(visible);
            if (row->topic && row->topic->topicid() == topicid) {
                target = row->bookThumb();
                break;
            }
        }
    }
    if (!target)
        return;
    target->setImage(
        image.isNull() ? ui::Image() : ui::Image(CvUITopicSwitchController::blendedImage(image)));
    // The cache takes ownership of the new object and frees the one it replaces. With the default
    // cost of 1 for each entry, its limit counts pictures, not bytes. A null image is not stored,
    // so a later fill requests the cover again.
    if (!image.isNull() && m_bookThumbCache)
        m_bookThumbCache->insert(topicid, new QImage(image));
}

// Allows one render at a time for a notebook: the mark in m_boardThumbWaitMap makes further
// requests return at once, however often its cell is filled meanwhile. The picture does not come
// back here but through saveMindMapThumbnail, which also lifts the mark.
void CvUITopicSelectController::requestMap(const QString &topicid, const QSizeF &size, qreal zoom, bool)
{
    if (!m_listHost || m_boardThumbWaitMap.contains(topicid))
        return;
    m_listHost->renderMapThumbnail(topicid, size, zoom);
    qDebug().noquote() << "Request thumb:" << topicid;
    m_boardThumbWaitMap.insert(topicid, true);
}

void CvUITopicSelectController::saveMindMapThumbnail(const QVariantMap &info)
{
    if (!isViewLoaded() || !view()->window())
        return;
    const QString topicid = info.value(QStringLiteral("topicid")).toString();
    const QImage image = info.value(QStringLiteral("image")).value<QImage>();
    if (!image.isNull()) {
        // The picture is cached before the mark is lifted, so a cell filled afterwards finds it
        // and has no reason to request it again.
        if (m_boardThumbCache)
            m_boardThumbCache->insert(topicid, new QImage(image));
        m_boardThumbWaitMap.remove(topicid);
    } else {
        // An empty answer is asked for again only after a while.
        const std::weak_ptr<ui::ViewController> weak = shared_from_this();
        // The mark stays for another 5000 ms, during which requestMap ignores the notebook;
        // otherwise a map that cannot be drawn would be requested at each fill. Lifting it
        // requests nothing by itself: the next fill of a cell does. The weak pointer covers a
        // chooser closed within that time.
        fnd::DelayedCalls::after(kRetryEmptyMapMs, [weak, topicid] {
            if (const auto chooser = std::static_pointer_cast<CvUITopicSelectController>(weak.lock()))
                chooser->m_boardThumbWaitMap.remove(topicid);
        });
    }
    // A failed render blanks the map view of the matching cell. As with covers, the cell is found
    // by its present notebook, and if none shows it, a picture that did arrive waits in the cache
    // for the next fill.
    const ui::Image shown = image.isNull() ? ui::Image() : ui::Image(image);
    if (showsGrid()) {
        for (ui::TableViewCell *visible : m_collectionView->visibleCells()) {
            auto *card = static_cast<CvTopicCollectionViewCell *>(visible);
            if (card->topic && card->topic->topicid() == topicid) {
                card->boardThumb()->setImage(shown);
                return;
            }
        }
    } else if (m_tableView) {
        for (ui::TableViewCell *visible : m_tableView->visibleCells()) {
            auto *row = static_cast<CvTopicSelectTableViewCell *>(visible);
            if (row->topic && row->topic->topicid() == topicid) {
                row->boardThumb()->setImage(shown);
                return;
            }
        }
    }
}
