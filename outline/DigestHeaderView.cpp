/*
 * Builds the header view of one outline section and turns presses on it into a request to open the
 * section's notebook. headerForSection does the assembly; afterwards the buttons' handlers lead
 * from press to release, and both releases end in openHeader, which posts the notifications. Of
 * the notebook only the id is kept, so it is looked up again at the time of the click. The table
 * is held as a plain pointer and has to outlive the header's use of it.
 */
#include "outline/DigestHeaderView.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUILabel.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "outline/DigestTableView.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/GraphicsContext.h"
#include "platform/uikit/ImageView.h"

namespace {

// Takes a stored picture either as a QImage or as encoded bytes. Empty bytes and bytes that do not
// decode both give a null image, which the callers treat as no cover.
QImage imageOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QImage)
        return value.value<QImage>();
    const QByteArray data = value.toByteArray();
    return data.isEmpty() ? QImage() : QImage::fromData(data);
}

} // namespace

DigestHeaderView::DigestHeaderView(const QRectF &frame)
    : ui::View(frame)
{
}

// A section with a topic id gets the picture, its button and the bar; one without gets the bar
// alone, so m_imageView and m_topicBtn stay null there. The handlers capture the header as a plain
// pointer, because the header owns the buttons and a shared pointer in them would keep both alive
// for good.
std::shared_ptr<DigestHeaderView> DigestHeaderView::headerForSection(DigestTableView &table, int section)
{
    if (table.sortType() == 0 || table.infoLst().isEmpty() || section < 0
        || section >= table.sectionLst().size())
        return nullptr;
    const DigestTableView::Section &s = table.sectionLst()[section];
    const qreal W = table.bounds().width();
    auto header = std::make_shared<DigestHeaderView>(QRectF(0, 0, W, DigestTableView::kSectionHeaderHeight));
    header->m_table = &table;
    header->m_topicid = s.topicid;
    DigestHeaderView *self = header.get();

    std::shared_ptr<CvTopic> topic;
    if (!s.topicid.isEmpty()) {
        topic = CvModelTool::sharedInstance()->getTopicFromId(s.topicid);
        const QRectF pictureFrame(12, 6, kPictureSize, kPictureSize);
        header->m_imageView = std::make_shared<ui::ImageView>(pictureFrame);
        header->m_imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
        header->m_imageView->setImage(
            ui::Image(getTopicImage(topic.get(), QSizeF(kPictureSize, kPictureSize))));
        ui::Layer *layer = header->m_imageView->layer();
        layer->setShadowRadius(2);
        layer->setShadowOpacity(0.5);
        layer->setShadowOffset(QSizeF(0, 0));
        header->addSubview(header->m_imageView);
        header->m_topicBtn = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, pictureFrame);
        header->m_topicBtn->addTarget(
            [self](ui::Control &, ui::Event *) { self->pressTopic(); }, ui::ControlEventTouchDown);
        header->m_topicBtn->addTarget(
            [self](ui::Control &, ui::Event *) { self->openTopic(); }, ui::ControlEventTouchUpInside);
        header->addSubview(header->m_topicBtn);
    }

    // The bar starts right of the picture and leaves 38 points free at its right: on a table 400
    // points wide it runs from 58 to 362.
    const QRectF bar(58, 5, W - 96, 30);
    header->m_headerBg = std::make_shared<ui::View>(bar);
    // Gives the new bar its resting colour and alpha, the same ones a cancelled press goes back
    // to.
    header->cancelPressHeader();
    header->addSubview(header->m_headerBg);
    header->m_headerBtn = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, bar);
    header->m_headerBtn->addTarget(
        [self](ui::Control &, ui::Event *) { self->pressHeader(); }, ui::ControlEventTouchDown);
    header->m_headerBtn->addTarget(
        [self](ui::Control &, ui::Event *) { self->cancelPressHeader(); }, ui::ControlEventTouchCancel);
    header->m_headerBtn->addTarget(
        [self](ui::Control &, ui::Event *) { self->openHeader(1); }, ui::ControlEventTouchUpInside);
    header->addSubview(header->m_headerBtn);

    auto label = std::make_shared<CvUILabel>(bar);
    label->setBackgroundColor(Qt::transparent);
    label->setFont(ui::Font::fontWithNameOrSystem(QStringLiteral("Helvetica-Light"), 16));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(Qt::darkGray);
    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    // A notebook that cannot be found leaves the title empty, and getTopicImage accepts the null
    // topic as well. A date section shows the modified date if it has one, otherwise the creation
    // date.
    if (!s.topicid.isEmpty())
        label->setText(topic ? topic->title() + authorSuffix(*topic) : QString());
    else
        label->setText(!s.modifiedDate.isEmpty() ? s.modifiedDate : s.createDate);
    header->m_label = label;
    header->addSubview(label);
    return header;
}

// Starts from the NoneAuthor text and replaces it only when the linked account fits. An
// authenticated Dropbox account decides alone: the topic needs sync mode 0 and a usn other than 0.
// Without one, Evernote's user must match the author by name and by the ischina flag, so equal
// names with different flags keep the NoneAuthor text.
QString DigestHeaderView::authorSuffix(const CvTopic &topic)
{
    const QString author = topic.string(attr::kAuthor);
    if (author.isEmpty())
        return {};
    AppStoreServices *services = AppStoreServices::current();
    DropboxSyncManager *dropbox = services ? services->dropboxSyncManager() : nullptr;
    EverNoteSyncManager *evernote = services ? services->evernoteSyncManager() : nullptr;
    QString text = localized("NoneAuthor");
    if (dropbox && dropbox->isAuthenticated()) {
        if (topic.syncmode().toInt() == 0 && topic.value(attr::kUsn).toLongLong() != 0)
            text = localized("DropboxStr").replace(QStringLiteral("%@"), author);
    } else if (evernote) {
        const QVariantMap user = evernote->userInfo().value_or(QVariantMap {});
        const QString name = user.value(QStringLiteral("username")).toString();
        if (!name.isEmpty() && name == author
            && user.value(QStringLiteral("ischina")).toBool() == topic.value(attr::kIschina).toBool())
            text = localized("EvernoteStr").replace(QStringLiteral("%@"), author);
    }
    return QStringLiteral(" (%1)").arg(text);
}

QImage DigestHeaderView::getTopicImage(const CvTopic *topic, const QSizeF &size)
{
    QList<QImage> images;
    if (topic) {
        CvModelTool *tool = CvModelTool::sharedInstance();
        QImage main;
        if (const auto book = tool->getBookFromMd5(topic->localbookmd5()))
            main = imageOf(book->value(attr::kThumbnail));
        // The first thumbnail stands in only when the main book is not found or has no readable
        // cover.
        if (main.isNull()) {
            const QVariantList thumbnails = topic->listValue(attr::kThumbnails);
            if (!thumbnails.isEmpty())
                main = imageOf(thumbnails.first());
        }
        if (!main.isNull())
            images.append(main);
        for (const QString &md5 : topic->booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (const auto book = tool->getBookFromMd5(md5)) {
                const QImage cover = imageOf(book->value(attr::kThumbnail));
                if (!cover.isNull())
                    images.append(cover);
            }
        }
    }
    const qreal W = size.width(), H = size.height();
    ui::GraphicsContext::ImageContext context(size, false, 1);
    // After the flip y grows upwards, so a box at y 0 sits on the bottom edge.
    context.flipVertically();
    qreal s = 1;
    for (const QImage &image : std::as_const(images)) {
        const qreal w = s * W, h = s * H;
        QRectF box(W - w, 0, w, h);
        // s is 1 for the first picture only, so the shadow begins with the second.
        if (s < 1)
            context.setShadow(QPointF(0, 0), 1.5);
        // Fits the picture into its box along the longer side and centres it along the other: 200
        // by 100 pixels in a 40 point box become 40 by 20, set 10 points up. The centring mixes w
        // and h and so counts on a square size.
        if (image.width() > image.height()) {
            const qreal fitted = w * image.height() / image.width();
            box = QRectF(box.x(), box.y() + (w - fitted) / 2, w, fitted);
        } else {
            const qreal fitted = h * image.width() / image.height();
            box = QRectF(box.x() + (h - fitted) / 2, box.y(), fitted, h);
        }
        s = s * 2 / 3;
        context.drawImage(box, image);
    }
    return context.image();
}

ui::View *DigestHeaderView::hitTest(const QPointF &point, const ui::Event *event)
{
    // Hiding and disabled interaction are checked here because this path answers before the base
    // class is asked. The point has to be in the button's own coordinates for its hitTest.
    if (m_topicBtn && !isHidden() && isUserInteractionEnabled()) {
        const QPointF inButton = m_topicBtn->convertPointFrom(point, this);
        if (ui::View *hit = m_topicBtn->hitTest(inButton, event))
            return hit;
    }
    return ui::View::hitTest(point, event);
}

void DigestHeaderView::pressHeader()
{
    m_headerBg->setBackgroundColor(QColor::fromRgbF(0.8f, 0.8f, 1.0f, 1.0f));
    m_headerBg->setAlpha(0.7);
}

void DigestHeaderView::cancelPressHeader()
{
    m_headerBg->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    m_headerBg->setAlpha(0.7);
}

// The pressed tint is taken off first, so the bar is restored even when nothing opens: for a date
// section, a notebook that is gone or one without a main book.
void DigestHeaderView::openHeader(int arrow)
{
    cancelPressHeader();
    if (m_topicid.isEmpty() || !m_table)
        return;
    const auto topic = CvModelTool::sharedInstance()->getTopicFromId(m_topicid);
    if (!topic || topic->localbookmd5().isEmpty())
        return;
    ui::Button *sender = arrow == 4 ? m_topicBtn.get() : m_headerBtn.get();
    auto &center = fnd::NotificationCenter::defaultCenter();
    // The switch notice goes out before the request to open, both in the table's name. The control
    // travels as a void pointer, so a receiver has to read it as that type and cast it back.
    center.post(outline::kBookTopicSwitch, static_cast<const void *>(m_table));
    center.post(outline::kPopNotebook, static_cast<const void *>(m_table),
        { { QStringLiteral("sender"), QVariant::fromValue(static_cast<void *>(sender)) },
            { QStringLiteral("arrow"), arrow }, { QStringLiteral("topicid"), m_topicid },
            { QStringLiteral("bookmd5"), topic->localbookmd5() } });
}

// Grows the picture around its centre, from 40 by 40 to 50 by 50 points.
void DigestHeaderView::pressTopic()
{
    m_imageView->setFrame(
        m_imageView->frame().adjusted(-kPressGrowth, -kPressGrowth, kPressGrowth, kPressGrowth));
}

// Takes the growth off the current frame instead of setting a fixed one, so it counts on one
// pressTopic before it.
void DigestHeaderView::openTopic()
{
    m_imageView->setFrame(
        m_imageView->frame().adjusted(kPressGrowth, kPressGrowth, -kPressGrowth, -kPressGrowth));
    openHeader(4);
}
