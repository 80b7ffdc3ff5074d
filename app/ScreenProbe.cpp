#include "app/ScreenProbe.h"

#include "platform/uikit/BadgeView.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/SegmentedControl.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/TabBar.h"
#include "platform/uikit/TabBarItem.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/ToolTip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSaveFile>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

QJsonObject rectJson(const QRect &r)
{
    return { { "x", r.x() }, { "y", r.y() }, { "w", r.width() }, { "h", r.height() } };
}

// Visible labels under `view`, drawn order (a later one is painted over an earlier one), and the
// visible sliders with where their thumbs stand.
void collectLabels(
    const ui::View *view, const ui::HostWidget *host, const QRect &clip, QJsonArray &out, QJsonArray &sliders)
{
    if (view->isHidden() || view->alpha() < 0.01)
        return;
    if (auto *slider = dynamic_cast<const ui::Slider *>(view)) {
        const QRectF inWindow = slider->convertRectTo(slider->bounds(), host->window());
        const QRect global = QRect(host->mapToGlobal(inWindow.topLeft().toPoint()), inWindow.size().toSize());
        if (global.intersects(clip)) {
            QJsonObject item = rectJson(global);
            item.insert("value", slider->value());
            item.insert("minimum", slider->minimumValue());
            item.insert("maximum", slider->maximumValue());
            sliders.append(item);
        }
    }
    // A segmented control draws its titles itself: each segment counts as a label.
    if (auto *segments = dynamic_cast<const ui::SegmentedControl *>(view)) {
        for (int i = 0; i < segments->numberOfSegments(); ++i) {
            const QString title = segments->titleForSegmentAtIndex(i);
            const QRectF inWindow
                = segments->convertRectTo(segments->rectForSegmentAtIndex(i), host->window());
            const QRect global
                = QRect(host->mapToGlobal(inWindow.topLeft().toPoint()), inWindow.size().toSize());
            const QRect shown = global.intersected(clip);
            if (!title.isEmpty() && !shown.isEmpty()) {
                QJsonObject item = rectJson(shown);
                item.insert("text", title);
                out.append(item);
            }
        }
    }
    // A tab bar draws its items' titles itself: each item counts as a label over its whole place.
    if (auto *tabs = dynamic_cast<const ui::TabBar *>(view)) {
        for (const ui::TabBarItemPtr &tab : tabs->items()) {
            const QRectF inWindow = tabs->convertRectTo(tabs->frameForItem(tab.get()), host->window());
            const QRect global
                = QRect(host->mapToGlobal(inWindow.topLeft().toPoint()), inWindow.size().toSize());
            const QRect shown = global.intersected(clip);
            if (!tab->title().isEmpty() && !shown.isEmpty()) {
                QJsonObject item = rectJson(shown);
                item.insert("text", tab->title());
                out.append(item);
            }
        }
    }
    // Text a view draws itself counts as a label: a badge's count, a label's text, a field's text.
    // The family the font resolves to on this machine: a label asking for no family may get any
    // installed face, a maths font among them.
    const auto drawnText = [&](const QString &text, const QFont &font = QFont()) {
        if (text.isEmpty())
            return;
        const QRectF inWindow = view->convertRectTo(view->bounds(), host->window());
        const QRect global = QRect(host->mapToGlobal(inWindow.topLeft().toPoint()), inWindow.size().toSize());
        const QRect shown = global.intersected(clip);
        if (!shown.isEmpty()) {
            QJsonObject item = rectJson(shown);
            item.insert("text", text);
            item.insert("font", QFontInfo(font).family());
            out.append(item);
        }
    };
    // A control that names itself under the pointer (an icon-only button) counts as a label of its
    // name, so that a person's eye, looking for the picture of that name, finds it.
    if (const QString tip = ui::ToolTip::of(*view); !tip.isEmpty()) {
        const QRectF inWindow = view->convertRectTo(view->bounds(), host->window());
        const QRect global = QRect(host->mapToGlobal(inWindow.topLeft().toPoint()), inWindow.size().toSize());
        if (const QRect shown = global.intersected(clip); !shown.isEmpty()) {
            QJsonObject item = rectJson(shown);
            item.insert("text", tip);
            item.insert("named", true);
            out.append(item);
        }
    }
    if (auto *badge = dynamic_cast<const ui::BadgeView *>(view))
        drawnText(badge->text(), badge->font());
    if (auto *label = dynamic_cast<const ui::Label *>(view))
        drawnText(label->text(), label->font());
    // A field shows its text (never a secure one's), or its placeholder while empty.
    if (auto *field = dynamic_cast<const ui::TextField *>(view))
        drawnText(field->text().isEmpty() ? field->placeholder()
                                          : (field->isSecureTextEntry() ? QString() : field->text()));
    for (const ui::ViewPtr &sub : view->subviews())
        collectLabels(sub.get(), host, clip, out, sliders);
}

QRect globalRect(const ui::View &view, const QRectF &rect, const ui::HostWidget *host)
{
    const QRectF inWindow = view.convertRectTo(rect, host->window());
    return QRect(host->mapToGlobal(inWindow.topLeft().toPoint()), inWindow.size().toSize());
}

// A command menu drawn inside a window (a note's menu): a menu like the others, its items in
// order; an item shown only as a picture has no text.
QJsonObject popupMenuJson(const ui::PopupMenu &menu, const ui::HostWidget *host)
{
    QJsonObject window = rectJson(globalRect(menu, menu.bounds(), host));
    window.insert("title", QString());
    window.insert("kind", QStringLiteral("menu"));
    window.insert("active", true);
    QJsonArray items;
    for (int i = 0; i < menu.items().size(); ++i) {
        const ui::PopupMenu::Item &item = menu.items().at(i);
        if (item.separator)
            continue;
        QJsonObject o = rectJson(globalRect(menu, menu.itemRect(i), host));
        o.insert("text", item.title);
        o.insert("tip", item.toolTip);
        o.insert("enabled", item.enabled);
        items.append(o);
    }
    window.insert("items", items);
    return window;
}

// A button's text as drawn: a lone "&" marks the shortcut letter, "&&" draws one "&".
QString shownButtonText(QString text)
{
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    return text.replace(QChar(0x1), QLatin1Char('&'));
}

// The controls of a plain widget window (the preferences): a label's or button's text as a person
// reads it, and each named text field under its object name (never a password field's text).
void collectWidgetLabels(QWidget *top, QJsonArray &out)
{
    if (qobject_cast<QMainWindow *>(top))
        return; // the main window is the view tree's
    const auto shownRect = [](const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = shownButtonText(button->text());
        if (!text.isEmpty()) {
            QJsonObject item = rectJson(shownRect(w));
            item.insert("text", text);
            out.append(item);
        }
        if (auto *field = qobject_cast<QLineEdit *>(w); field && !field->objectName().isEmpty()) {
            QJsonObject item = rectJson(shownRect(w));
            item.insert("text", field->objectName());
            item.insert("named", true);
            out.append(item);
        }
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->objectName().isEmpty()) {
            QJsonObject item = rectJson(shownRect(w));
            item.insert("text", button->objectName());
            item.insert("named", true);
            out.append(item);
        }
    }
}

QString kindOf(const QWidget *w)
{
    if (qobject_cast<const QMenu *>(w))
        return QStringLiteral("menu");
    if (w->windowType() == Qt::ToolTip)
        return QStringLiteral("tooltip");
    if (qobject_cast<const QDialog *>(w) || w->windowType() == Qt::Dialog)
        return QStringLiteral("dialog");
    if (w->windowType() == Qt::Popup)
        return QStringLiteral("popup");
    return QStringLiteral("window");
}

// What a page shows: its visible text, the text of the frames of its own origin after it (the rich
// editor types into one), the pictures, links and buttons a person could point at, named by
// their text or, for a picture, its alternative text or title, and whether it shows a caret.
const char kPageScript[] = R"JS((function() {
  var items = [];
  document.querySelectorAll('img, a, button, input').forEach(function(e) {
    var r = e.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return;
    var text = e.getAttribute('alt') || e.getAttribute('title') || e.innerText || e.value || '';
    items.push({text: String(text).trim(), x: r.left, y: r.top, w: r.width, h: r.height});
  });
  var text = document.body ? document.body.innerText : '';
  document.querySelectorAll('iframe').forEach(function(f) {
    try {
      var body = f.contentDocument && f.contentDocument.body;
      if (body) text += '\n' + body.innerText;
    } catch (e) { /* another origin's frame shows nothing here */ }
  });
  function editable(el) {
    if (!el) return false;
    if (el.isContentEditable) return true;
    var tag = el.tagName;
    if (tag === 'TEXTAREA' || tag === 'INPUT') return !el.readOnly && !el.disabled;
    if (tag === 'IFRAME' || tag === 'FRAME') {
      try {
        var d = el.contentDocument;
        return !!d && d.hasFocus() && (d.designMode === 'on' || editable(d.activeElement));
      } catch (e) { return false; }
    }
    return false;
  }
  var editing = document.hasFocus() && editable(document.activeElement);
  return {text: text, items: items, editing: editing};
})())JS";

} // namespace

ScreenProbe::ScreenProbe(const QString &answerFile, QObject *parent)
    : QObject(parent)
    , m_file(answerFile)
{
    connect(&m_timer, &QTimer::timeout, this, &ScreenProbe::poll);
    m_timer.start(kPollMs);
}

void ScreenProbe::poll()
{
    if (!m_answering && QFile::exists(m_file + QStringLiteral(".ask")))
        answer();
}

void ScreenProbe::answer()
{
    m_answering = true;
    // Web pages hand their text over on a later turn; the answer waits for all of them (or for
    // the patience to run out, when a page is busy loading).
    struct Pending
    {
        QJsonArray webs;
        int open = 0;
        bool done = false;
    };
    auto pending = std::make_shared<Pending>();
    QList<QPointer<QWebEngineView>> views;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QWebEngineView *view : top->findChildren<QWebEngineView *>()) {
            // A page kept drawing out of the window's sight is not on the screen.
            const QRect inTop(view->mapTo(top, QPoint()), view->size());
            if (view->isVisible() && inTop.intersects(top->rect()) && view->page())
                views << view;
        }
    }
    auto finishOnce = [this, pending] {
        if (pending->done)
            return;
        pending->done = true;
        finish(pending->webs);
    };
    pending->open = views.size();
    for (int i = 0; i < views.size(); ++i)
        pending->webs.append(QJsonObject());
    for (int i = 0; i < views.size(); ++i) {
        QWebEngineView *view = views.at(i);
        QJsonObject entry = rectJson(QRect(view->mapToGlobal(QPoint(0, 0)), view->size()));
        pending->webs[i] = entry;
        const qreal zoom = view->zoomFactor();
        const QPoint origin = view->mapToGlobal(QPoint(0, 0));
        view->page()->runJavaScript(QString::fromLatin1(kPageScript),
            [pending, i, entry, zoom, origin, finishOnce](const QVariant &result) mutable {
                if (pending->done)
                    return;
                const QVariantMap page = result.toMap();
                entry.insert("text", page.value(QStringLiteral("text")).toString());
                entry.insert("editing", page.value(QStringLiteral("editing")).toBool());
                QJsonArray items;
                for (const QVariant &v : page.value(QStringLiteral("items")).toList()) {
                    const QVariantMap item = v.toMap();
                    const QRectF css(item.value("x").toReal(), item.value("y").toReal(),
                        item.value("w").toReal(), item.value("h").toReal());
                    const QRect global(
                        origin + (css.topLeft() * zoom).toPoint(), (css.size() * zoom).toSize());
                    QJsonObject o = rectJson(global);
                    o.insert("text", item.value(QStringLiteral("text")).toString());
                    items.append(o);
                }
                entry.insert("items", items);
                pending->webs[i] = entry;
                if (--pending->open == 0)
                    finishOnce();
            });
    }
    if (views.isEmpty())
        finishOnce();
    else
        QTimer::singleShot(kWebTextPatienceMs, this, finishOnce);
}

void ScreenProbe::finish(const QJsonArray &webs)
{
    QJsonArray windows;
    QJsonArray labels;
    QJsonArray sliders;
    QJsonObject hostRect;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QJsonObject window = rectJson(top->geometry());
        window.insert("kind", kindOf(top));
        // A tool tip is a label window: its text is what a person reads.
        const auto *tip = top->windowType() == Qt::ToolTip ? qobject_cast<const QLabel *>(top) : nullptr;
        window.insert("title", tip ? tip->text() : top->windowTitle());
        window.insert("active", top->isActiveWindow());
        QJsonArray items;
        if (auto *menu = qobject_cast<QMenu *>(top)) {
            for (QAction *action : menu->actions()) {
                if (!action->isVisible() || action->isSeparator())
                    continue;
                QJsonObject item = rectJson(QRect(menu->mapToGlobal(menu->actionGeometry(action).topLeft()),
                    menu->actionGeometry(action).size()));
                item.insert("text", action->text().remove(QLatin1Char('&')));
                item.insert("enabled", action->isEnabled());
                items.append(item);
            }
        } else if (auto *main = qobject_cast<QMainWindow *>(top); main && main->menuWidget()) {
            if (auto *bar = qobject_cast<QMenuBar *>(main->menuWidget())) {
                for (QAction *action : bar->actions()) {
                    if (!action->isVisible() || action->isSeparator())
                        continue;
                    const QRect r = bar->actionGeometry(action);
                    QJsonObject item = rectJson(QRect(bar->mapToGlobal(r.topLeft()), r.size()));
                    item.insert("text", action->text().remove(QLatin1Char('&')));
                    item.insert("enabled", action->isEnabled());
                    items.append(item);
                }
            }
        }
        if (!items.isEmpty())
            window.insert("items", items);
        windows.append(window);
        collectWidgetLabels(top, labels);
        QList<ui::HostWidget *> hosts = top->findChildren<ui::HostWidget *>();
        if (auto *self = qobject_cast<ui::HostWidget *>(top))
            hosts.prepend(self);
        for (ui::HostWidget *host : hosts) {
            if (!host->isVisible() || !host->window())
                continue;
            host->syncNow(); // the layout a pending pass would give is the one about to be shown
            const QRect clip(host->mapToGlobal(QPoint(0, 0)), host->size());
            if (auto *main = qobject_cast<QMainWindow *>(top); main && main->centralWidget() == host)
                hostRect = rectJson(clip);
            collectLabels(host->window(), host, clip, labels, sliders);
            if (const std::shared_ptr<ui::PopupMenu> menu = ui::PopupMenu::shownMenu();
                menu && menu->window() == host->window())
                windows.append(popupMenuJson(*menu, host));
        }
    }
    QJsonObject root;
    root.insert("serial", ++m_serial);
    root.insert("windows", windows);
    root.insert("host", hostRect);
    root.insert("labels", labels);
    root.insert("sliders", sliders);
    root.insert("webs", webs);
    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0
        || !out.commit()) {
        std::fprintf(stderr, "vellorance: cannot write the probe answer %s\n", qPrintable(m_file));
        m_answering = false;
        return;
    }
    QFile::remove(m_file + QStringLiteral(".ask"));
    m_answering = false;
}
