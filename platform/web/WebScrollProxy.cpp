#include "platform/web/WebScrollProxy.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace ui {

namespace {

// Both scripts run in our own world, so they work with the page's scripts off and a page that
// redefines scrollTo cannot answer for them. A page with `scroll-behavior: smooth` would animate
// a plain scrollTo: the position is set at once instead ('instant', with the old form as a
// fallback for engines without it).
const char kScrollTo[] = R"JS(
(function (x, y) {
  try { window.scrollTo({ left: x, top: y, behavior: 'instant' }); } catch (e) { window.scrollTo(x, y); }
  return [window.pageXOffset, window.pageYOffset];
})(%1, %2)
)JS";

// Hides the document's overflow while scrolling is off, keeping the page's own inline value to
// restore (in this world's global, one per document), and the document's scroll bars while the
// indicators are off. (The engine's own switch for scroll bars cannot bring them back to a
// document it hid them in: a style sheet of ours can, both ways.)
const char kPageStyle[] = R"JS(
(function (hideOverflow, hideBars) {
  var d = document.documentElement;
  if (!d) return;
  if (hideOverflow) {
    if (window.__vlSavedOverflow === undefined)
      window.__vlSavedOverflow = [d.style.getPropertyValue('overflow'), d.style.getPropertyPriority('overflow')];
    d.style.setProperty('overflow', 'hidden', 'important');
  } else if (window.__vlSavedOverflow !== undefined) {
    var saved = window.__vlSavedOverflow;
    if (saved[0]) d.style.setProperty('overflow', saved[0], saved[1]);
    else d.style.removeProperty('overflow');
    window.__vlSavedOverflow = undefined;
  }
  if (!window.__vlBars) {
    window.__vlBars = new CSSStyleSheet();
    window.__vlBars.replaceSync('html::-webkit-scrollbar { display: none; }');
  }
  var sheets = Array.prototype.slice.call(document.adoptedStyleSheets);
  var at = sheets.indexOf(window.__vlBars);
  if (hideBars === (at >= 0)) return;
  if (hideBars) sheets.push(window.__vlBars);
  else sheets.splice(at, 1);
  document.adoptedStyleSheets = sheets;
  // The engine keeps a document's scroll bars until its overflow changes: change it for one
  // layout.
  var o = [d.style.getPropertyValue('overflow'), d.style.getPropertyPriority('overflow')];
  d.style.setProperty('overflow', 'hidden', 'important');
  void d.offsetWidth;
  if (o[0]) d.style.setProperty('overflow', o[0], o[1]);
  else d.style.removeProperty('overflow');
})(%1, %2)
)JS";

// Where the page is now, asked in our own world (in order with the scrolls we sent before).
const char kPosition[] = "[window.pageXOffset, window.pageYOffset]";

// Page positions are fractional; a position within this of another is that position.
constexpr qreal kSamePosition = 0.5;

bool samePosition(const QPointF &a, const QPointF &b)
{
    return qAbs(a.x() - b.x()) < kSamePosition && qAbs(a.y() - b.y()) < kSamePosition;
}

} // namespace

WebScrollProxy::WebScrollProxy(QWebEnginePage *page)
    : m_page(page)
{
    // A page cannot show an offset past its edges: nothing to bounce.
    setBounces(false);
    setDelaysContentTouches(false);
    QObject::connect(m_page, &QWebEnginePage::scrollPositionChanged, m_page,
        [this, alive = std::weak_ptr<bool>(m_alive)](const QPointF &) {
            if (!alive.expired())
                pageScrolled();
        });
    QObject::connect(m_page, &QWebEnginePage::contentsSizeChanged, m_page,
        [this, alive = std::weak_ptr<bool>(m_alive)](const QSizeF &size) {
            if (!alive.expired())
                pageResized(size);
        });
}

WebScrollProxy::~WebScrollProxy()
{
    *m_alive = false;
}

qreal WebScrollProxy::zoom() const
{
    return m_page->zoomFactor();
}

void WebScrollProxy::setViewportSize(const QSizeF &size)
{
    if (size == bounds().size())
        return;
    // The page keeps its own position in range as its viewport changes; it reports what changed.
    m_following = true;
    setBounds(QRectF(contentOffset(), size));
    m_following = false;
}

void WebScrollProxy::pageLoaded()
{
    pageResized(m_page->contentsSize());
    followPage(m_page->scrollPosition());
    askPosition(); // the engine's position may still be the last document's
    if (!isScrollEnabled() || !showsScrollBars())
        applyPageStyle(); // a new document has its own style
}

void WebScrollProxy::pageResized(const QSizeF &size)
{
    if (size == contentSize())
        return;
    m_following = true;
    setContentSize(size);
    m_following = false;
}

void WebScrollProxy::pageScrolled()
{
    // The engine reports a position a frame or more after the page took it, and may report
    // positions from before an offset we sent since: the page itself says where it is now.
    askPosition();
}

void WebScrollProxy::askPosition()
{
    if (m_asking) {
        m_askAgain = true; // reports came in while asking: ask once more when answered
        return;
    }
    m_asking = true;
    const quint64 sequence = m_pushSequence;
    m_page->runJavaScript(QString::fromLatin1(kPosition), QWebEngineScript::ApplicationWorld,
        [this, sequence, alive = std::weak_ptr<bool>(m_alive)](const QVariant &result) {
            if (alive.expired())
                return;
            m_asking = false;
            // An offset sent after the question has its own answer, which is newer.
            if (sequence == m_pushSequence) {
                const std::optional<QPointF> at = pagePoint(result);
                if (at && !samePosition(*at, contentOffset()))
                    followPage(*at);
            }
            if (m_askAgain) {
                m_askAgain = false;
                askPosition();
            }
        });
}

std::optional<QPointF> WebScrollProxy::pagePoint(const QVariant &answer) const
{
    const QVariantList xy = answer.toList();
    if (xy.size() != 2)
        return std::nullopt; // the page is gone or has no document yet
    const qreal z = zoom();
    return QPointF(xy[0].toDouble() * z, xy[1].toDouble() * z);
}

void WebScrollProxy::followPage(const QPointF &offset)
{
    m_following = true;
    setContentOffset(offset);
    m_following = false;
}

void WebScrollProxy::contentOffsetDidChange()
{
    if (m_following)
        return;
    const QPointF offset = contentOffset();
    const quint64 sequence = ++m_pushSequence;
    const qreal z = zoom() > 0 ? zoom() : 1;
    const QString script = QString::fromLatin1(kScrollTo).arg(
        QString::number(offset.x() / z, 'f', 3), QString::number(offset.y() / z, 'f', 3));
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
        [this, sequence, alive = std::weak_ptr<bool>(m_alive)](const QVariant &result) {
            if (alive.expired() || sequence != m_pushSequence)
                return;
            // A page that could not get to our offset (past its end) is followed to where it
            // stopped.
            const std::optional<QPointF> reached = pagePoint(result);
            if (reached && !samePosition(*reached, contentOffset()))
                followPage(*reached);
        });
}

bool WebScrollProxy::showsScrollBars() const
{
    return showsVerticalScrollIndicator() && showsHorizontalScrollIndicator();
}

void WebScrollProxy::scrollSettingsDidChange()
{
    applyPageStyle();
}

void WebScrollProxy::applyPageStyle()
{
    m_page->runJavaScript(
        QString::fromLatin1(kPageStyle)
            .arg(isScrollEnabled() ? "false" : "true", showsScrollBars() ? "false" : "true"),
        QWebEngineScript::ApplicationWorld);
}

} // namespace ui
