#pragma once
// Helpers of the book page tests: a script's answer in a page view's page, a chapter written and
// loaded, a note stored on a book, and for the tests on a real X display a page view shown in a
// host window, the shot folder and xdotool.
#include "epub/EPubWebView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebTestSupport.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace epubtest {

// What `script` answers in the view's page (waits for the answer).
inline QVariant inPage(EPubWebView &view, const QString &script)
{
    return webtest::evaluate(*view.sysWebView(), script, 30000);
}

// Loads `chapter` (type 0) and waits until the view reports the load in `loads` (the delegate's
// record of webViewLoadedWithSuccess); true when it loaded.
inline bool loadChapter(EPubWebView &view, const std::vector<bool> &loads, const QString &chapter)
{
    const size_t before = loads.size();
    view.loadUrl(chapter, 0);
    return vltest::waitUntil([&] { return loads.size() > before; }, 60000) && loads.back();
}

// A note stored on a book in its own "newNote" group.
struct NoteOnBook
{
    QString topic;
    QString book;
    QString start;
    QString end;
    QString style = QStringLiteral("tarnel-annotation01");
    QString text;
    QString id; // empty: a new upper-case id
    int page = 0; // its start and end page; 0: left unset
    QString group; // its group's leader, when set
    bool inTopicTree = false; // also a child of the notebook's root
};

inline std::shared_ptr<CvBookNote> storeNote(const NoteOnBook &n)
{
    const QString id = n.id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : n.id;
    EditCommit edit(QStringLiteral("newNote"), { { "noteid", id }, { "topicid", n.topic } });
    auto note = CvModelTool::sharedInstance()->makeNote(id, n.topic, n.book);
    if (n.page != 0) {
        note->setStartpage(n.page);
        note->setEndpage(n.page);
    }
    note->setStartpos(n.start);
    note->setEndpos(n.end);
    note->setHighlight_style(n.style);
    if (!n.text.isNull())
        note->setHighlight_text(n.text);
    if (!n.group.isEmpty())
        note->setGroupnoteid(n.group);
    if (n.inTopicTree)
        CvModelTool::sharedInstance()->updateTopicMindlinks(n.topic, note);
    EXPECT_TRUE(edit.commit().isStored());
    return note;
}

// ---- On a real X display ------------------------------------------------------------------------

// A page view filling a shown host window of `size`, reporting to `delegate`, its book folder
// `bookFolder`, scrolling, with `notes`; not loaded yet.
template <class View = EPubWebView>
std::shared_ptr<View> showInHost(ui::HostWidget &host, const QSize &size, EPubWebViewDelegate &delegate,
    const QString &bookFolder, const QList<std::shared_ptr<CvBookNote>> &notes = {})
{
    host.resize(size);
    host.show();
    auto view = std::make_shared<View>(QRectF(QPointF(0, 0), QSizeF(size)));
    host.window()->addSubview(view);
    host.syncNow();
    view->setControllerThatObserves(&delegate);
    view->setBookFolder(bookFolder);
    view->setPageLayout(0);
    view->setBookNotes(notes);
    return view;
}

// Where the shots go: $VL_JOURNEY_SHOTS, else the temporary folder.
inline QString shotPath(const QString &name)
{
    QString folder = qEnvironmentVariable("VL_JOURNEY_SHOTS");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// Runs xdotool with `args`; true when it ran through.
inline bool xdotool(const QStringList &args)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), args);
    if (!run.waitForStarted())
        return false;
    vltest::waitUntil([&] { return run.state() == QProcess::NotRunning; }, 20000);
    return run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

// The viewport box of what `script` names (an element or a range) in the view's page, in view points.
inline QRectF boxOf(EPubWebView &view, const QString &script)
{
    const QJsonArray r = QJsonDocument::fromJson(
        inPage(view,
            "JSON.stringify((function () { var b = (" + script
                + ").getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; })())")
            .toString()
            .toUtf8())
                             .array();
    return QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble());
}

// A drag with the left button held across `box` of the host window, along its middle.
inline bool dragAcross(ui::HostWidget &host, const QRectF &box)
{
    const QPoint from = host.mapToGlobal(QPointF(box.left() + 1, box.center().y()).toPoint());
    const QPoint to = host.mapToGlobal(QPointF(box.right() - 1, box.center().y()).toPoint());
    return xdotool({ "mousemove", "--sync", QString::number(from.x()), QString::number(from.y()), "mousedown",
        "1", "mousemove", "--sync", QString::number(to.x()), QString::number(to.y()), "mouseup", "1" });
}

// A click of the left button at a point of the host window.
inline bool clickAt(ui::HostWidget &host, const QPointF &point, int clicks = 1)
{
    const QPoint at = host.mapToGlobal(point.toPoint());
    QStringList args { "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click" };
    if (clicks > 1)
        args << "--repeat" << QString::number(clicks) << "--delay"
             << "80";
    args << "1";
    return xdotool(args);
}

} // namespace epubtest
