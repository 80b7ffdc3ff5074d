// What drawing, taps and the page badge ask of a node's computed content: the badge text of the
// note's place in its book, the title and excerpt frames, the styled outline and excerpt box, the
// link band under a point; and the per-thread caches the content uses (notebook records, fonts by
// name).
#include "mindmap/MindMapNote.h"

#include "base/InterfaceTheme.h"
#include "base/views/StudyPaneQuestions.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EpubPosition.h"
#include "model/NotePosition.h"
#include "platform/uikit/Font.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QThread>

#include <cmath>
#include <tuple>

namespace {

constexpr qreal kMargin = 35;

// Notebook records the page badges look up, per thread: records never cross threads.
QHash<QString, std::shared_ptr<CvTopic>> &cachedTopics()
{
    thread_local QHash<QString, std::shared_ptr<CvTopic>> topics;
    return topics;
}

// Faces by name, resolved once per build and thread: looking a name up in the font database is
// dearer than measuring a short text, and a build asks for the same few names thousands of times.
QHash<QString, QFont> &resolvedFonts()
{
    thread_local QHash<QString, QFont> fonts;
    return fonts;
}

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void MindMapNote::freeCachedTopics()
{
    cachedTopics().clear();
    resolvedFonts().clear();
}

QFont MindMapNote::createWithFontName(const QString &name, qreal size)
{
    QHash<QString, QFont> &fonts = resolvedFonts();
    auto found = fonts.constFind(name);
    if (found == fonts.cend())
        found = fonts.insert(name, ui::Font::fontWithNameOrSystem(name, 12));
    return ui::Font::withSize(*found, size);
}

void MindMapNote::refreshBadge()
{
    MindMapContent c = content();
    c.badgeText = pageNoString();
    computeBadge(c);
    QMutexLocker locker(&m_lock);
    setContent(std::make_shared<const MindMapContent>(std::move(c)), m_settingsStamp);
}

void MindMapNote::computeBadge(MindMapContent &c) const
{
    const QString &text = c.badgeText;
    // Page numbers repeat across a map's notes: a build measures each badge text once.
    QHash<QString, std::pair<QFont, QSizeF>> *measured = scopedBadges();
    if (measured) {
        if (const auto found = measured->constFind(text); found != measured->cend()) {
            std::tie(c.badgeTextFont, c.badgeTextSize) = *found;
            return;
        }
    }
    const qreal size = text.size() <= 1 ? 28.8 : (text.size() <= 5 ? 24 : 96.0 / text.size());
    c.badgeTextFont = ui::Font::boldSystemFont(size);
    // One short line: its advance and the font's height, without a line layout.
    const QFontMetricsF metrics(c.badgeTextFont);
    c.badgeTextSize = text.isEmpty()
        ? QSizeF()
        : QSizeF(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
    if (measured)
        measured->insert(text, { c.badgeTextFont, c.badgeTextSize });
}

QString MindMapNote::pageNoString() const
{
    if (!m_note)
        return {};
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString topicid = m_note->topicid();
    std::shared_ptr<CvTopic> topic = cachedTopics().value(topicid);
    if (!topic || topic->isDeleted()) {
        topic = tool->getTopicFromId(topicid);
        if (topic)
            cachedTopics().insert(topicid, topic);
    }
    const int n = topic ? m_note->bookIndexfromTopic(*topic) : -1;
    std::shared_ptr<CvBookNote> location = m_note;
    if (!location->startpage().isValid()) {
        if (const auto other = tool->getNoteFromId(m_note->noteidOnBook()))
            location = other;
    }
    QString text;
    if (location->startpage().isValid()) {
        const QString page = QString::number(location->startpage().toLongLong());
        const QString pos = location->startpos();
        if (NotePosition::isPdfForm(pos)) {
            text = n <= 0 ? page : QStringLiteral(" (%1) %2").arg(n).arg(page);
        } else if (const std::optional<EpubPosition> place = EpubPosition::fromText(pos)) {
            // The per cent in single precision, as the map has always shown it.
            const int p = int(float(place->fraction * 100));
            const QString fraction = QString::asprintf("%02d", p);
            text = n <= 0 ? QStringLiteral("%1:%2").arg(page, fraction)
                          : QStringLiteral(" (%1) %2:%3").arg(n).arg(page, fraction);
        }
    }
    // The participants of a shared notebook are the workspace's, asked on the main thread only;
    // off-screen renders on workers keep the page text.
    const QString author = m_note->author();
    if (!author.isEmpty() && onMainThread()) {
        if (const StudyPaneQuestions *host = StudyPaneQuestions::current()) {
            const QString shortName
                = host->userGroupMap().value(author).toMap().value(QStringLiteral("shortName")).toString();
            if (!shortName.isEmpty())
                text = shortName;
        }
    }
    return text;
}

std::optional<MindMapNote::LinkHit> MindMapNote::linkNoteFromPos(const QPointF &point) const
{
    for (auto it = m_content->linkNotesMap.cbegin(); it != m_content->linkNotesMap.cend(); ++it) {
        const QRectF band = it.value().translated(m_frame.topLeft());
        if (band.contains(point) && CvModelTool::sharedInstance()->getNoteFromId(it.key()))
            return LinkHit { it.key(), band };
    }
    return std::nullopt;
}

QRectF MindMapNote::titleFrame() const
{
    const qreal th = m_content->noteTextHeight;
    const QRectF f = m_frame;
    if (th > 0)
        return QRectF(f.x() + kMargin, f.y() + kMargin, f.width() - 2 * kMargin, th);
    return QRectF(f.x() + kMargin, f.y(), f.width() - 2 * kMargin, 70);
}

QRectF MindMapNote::highlightTextFrame() const
{
    const QRectF f = m_frame;
    return QRectF(f.x() + kMargin, f.y() + m_content->noteTextHeight + 70, f.width() - 2 * kMargin,
        m_content->highlightTextHeight);
}

MindMapNote::RenderShapes MindMapNote::prepareVMResource() const
{
    return prepareVMResource(m_frame.size());
}

MindMapNote::RenderShapes MindMapNote::prepareVMResource(const QSizeF &size) const
{
    const qreal s = fontScale();
    const qreal w = size.width(), h = size.height();
    const MindMapContent &c = *m_content;
    RenderShapes r;
    const qreal titleSize
        = !m_questionMode && !m_nullMode && c.noteString.isEmpty() ? m_noteFontSize : m_noteFontSize * s;
    r.noteTextFont = createWithFontName(c.titleFontName, titleSize);
    const RgbaColor edge = RgbaColor::mix(m_backgroundColor, RgbaColor::black(), 0.7);
    r.boundary.fillColor = m_backgroundColor;
    if (m_questionMode && !(m_backgroundColor == RgbaColor::clear()))
        r.boundary.fillColor
            = RgbaColor::mix(m_backgroundColor, InterfaceTheme::defaultHighlightBlendColor(), 0.5);
    r.boundary.strokeColor = edge;
    r.boundary.lineWidth = 2;
    r.boundary.path = createPathFromBounds(QRectF(0, 0, w, h), 32);
    RgbaColor box = InterfaceTheme::defaultHighlightBlendColor();
    box.alpha = 0.7;
    r.txtboundary.fillColor = box;
    r.txtboundary.strokeColor = edge;
    r.txtboundary.lineWidth = 1;
    r.txtboundary.path = createPathFromBounds(
        QRectF(17.5, c.noteTextHeight + 52.5, w - 35, c.highlightH0 - c.noteTextHeight - 70), 5);
    r.subnoteTextFont = createWithFontName(c.titleFontName, m_subnoteFontSize * s);
    r.subnoteTextBounds = QRectF(0, 0, w - 2 * kMargin, m_subnoteFontSize + 2);
    r.highlightTextFont
        = createWithFontName(m_questionMode ? c.titleFontName : c.excerptFontName, c.highlightFontSize0 * s);
    return r;
}
