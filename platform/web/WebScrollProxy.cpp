#include "platform/web/WebScrollProxy.h"

#include <QTimer>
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

// How long a position the page answered with is held at most for its report.
constexpr int kHoldLimitMs = 500;

// Page positions are fractional; a position within this of the held one is that position.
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
        [this, alive = std::weak_ptr<bool>(m_alive)](const QPointF &position) {
            if (!alive.expired())
                pageScrolled(position);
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
    m_held.reset();
    pageResized(m_page->contentsSize());
    pageScrolled(m_page->scrollPosition());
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

void WebScrollProxy::pageScrolled(const QPointF &offset)
{
    if (m_held) {
        if (!samePosition(offset, *m_held))
            return; // from before our offset reached the page
        m_held.reset();
        return;
    }
    followPage(offset);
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
    m_held = offset;
    const quint64 sequence = ++m_pushSequence;
    const qreal z = zoom() > 0 ? zoom() : 1;
    const QString script = QString::fromLatin1(kScrollTo).arg(
        QString::number(offset.x() / z, 'f', 3), QString::number(offset.y() / z, 'f', 3));
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
        [this, sequence, alive = std::weak_ptr<bool>(m_alive)](const QVariant &result) {
            if (alive.expired() || sequence != m_pushSequence || !m_held)
                return;
            const QVariantList xy = result.toList();
            if (xy.size() != 2) {
                m_held.reset(); // the page is gone or cannot scroll: stop waiting for it
                return;
            }
            const qreal z = zoom();
            const QPointF reached(xy[0].toDouble() * z, xy[1].toDouble() * z);
            // Where the page came to is where it will report; a page that could not get to our
            // offset (past its end) is followed to where it stopped.
            m_held = reached;
            if (!samePosition(reached, contentOffset()))
                followPage(reached);
            if (samePosition(m_page->scrollPosition(), reached)) {
                m_held.reset(); // already reported (or never moved)
                return;
            }
            // Defensive: a page that moves on within the same frame may never report `reached`
            // itself; the proxy then takes whatever the page reports last.
            QTimer::singleShot(kHoldLimitMs, m_page, [this, sequence, alive = std::weak_ptr<bool>(m_alive)] {
                if (alive.expired() || sequence != m_pushSequence || !m_held)
                    return;
                m_held.reset();
                followPage(m_page->scrollPosition());
            });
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
