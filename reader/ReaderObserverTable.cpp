/*
 * Turns notifications posted on the default centre into calls on the reader and its parts. Two
 * static tables pair a notification name with a handler; registering a table subscribes a closure
 * per row, which passes the notification and this object's m_targets to the handler. The ids the
 * centre returns are kept in one list per table, so the store rows can go off and on while the
 * set-up rows stay registered. A list that holds ids means its table is registered: the start
 * methods test for that, and removeRows resets it.
 */
#include "reader/ReaderObserverTable.h"

#include "base/InterfaceTheme.h"
#include "base/views/PdfPreviewController.h"
#include "model/ModelNotifications.h"
#include "pdf/view/ViewNotifications.h"
#include "platform/foundation/MemoryPressureWatcher.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/BackgroundMonitor.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Keyboard.h"
#include "reader/NoteCommands.h"
#include "reader/NoteDrop.h"
#include "reader/PageLayout.h"
#include "reader/PdfAnnotationImport.h"
#include "reader/PdfExportJob.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderStoreRefresh.h"
#include "reader/SelectionCommands.h"

#include <QUrl>

namespace {

using T = ReaderObserverTable::Targets;
using N = fnd::Notification;

QString text(const N &n, const char *key)
{
    return n.value(QString::fromLatin1(key)).toString();
}

} // namespace

// Built on the first call and then shared by every reader's table, so a row must hold nothing of a
// particular reader. Handler is a plain function pointer, which only a lambda without captures
// converts to; what a row needs has to come through Targets.
const std::vector<ReaderObserverTable::Row> &ReaderObserverTable::rows()
{
    static const std::vector<Row> table {
        { ui::HostWidget::kPencilDrawName, "applePencilDraw:",
            [](T &t, const N &n) {
                t.gestures.pencilStroke(
                    n.value(QStringLiteral("start")).toBool(), n.value(QStringLiteral("end")).toBool());
            } },
        { notif::kAnnotationFound, "annotationFound:",
            [](T &t, const N &n) {
                t.annotationImport.annotationFound(n.value(QStringLiteral("docURL")).toUrl());
            } },
        { notif::kUpdateResearch, "updateResearch:", [](T &t, const N &) { t.commands.updateResearch(); } },
        { notif::kPdfLoadError,
            "pdfLoadError:", [](T &t, const N &n) { t.reader.pdfLoadError(text(n, "fileName")); } },
        { notif::kRefreshCropBox, "refreshCropBox:", [](T &t, const N &n) { t.reader.refreshCropBox(n); } },
        { ui::Keyboard::kWillShowName,
            "keyboardWillShow:", [](T &t, const N &) { t.reader.setKeyboardShowing(true); } },
        { ui::Keyboard::kDidHideName,
            "keyboardDidHide:", [](T &t, const N &) { t.reader.setKeyboardShowing(false); } },
        { notif::kDragToNote, "dragToNote:", [](T &t, const N &n) { t.noteDrop.dragToNote(n); } },
        { notif::kUpdateColorQueueMenu,
            "updateColorQueueMenu:", [](T &t, const N &) { t.noteCommands.updateColorQueueMenu(); } },
        { fnd::MemoryPressureWatcher::kMemoryWarningName,
            "didReceiveMemoryWarning:", [](T &t, const N &) { t.reader.didReceiveMemoryWarning(); } },
        { notif::kGoBackAnchorHistory, "goBackAnchorHistory:",
            [](T &t, const N &) { t.positions.stepAnchorHistory(AnchorDirection::Back); } },
        { notif::kGoForwardAnchorHistory, "goForwardAnchorHistory:",
            [](T &t, const N &) { t.positions.stepAnchorHistory(AnchorDirection::Forward); } },
        // Nothing acts on the shared items yet: the row only stands where the share sheet will.
        { notif::kShareNote, "ShareNote:", [](T &, const N &) {} },
        { ui::BackgroundMonitor::kWillResignActiveName,
            "ResignActive:", [](T &t, const N &) { t.reader.resignActive(); } },
        { InterfaceTheme::kRefreshThemeName,
            "RefreshTheme:", [](T &t, const N &) { t.layout.RefreshTheme(); } },
        // Only the active reader saves the PDF file it rendered into the library.
        { PdfPreviewController::kSavePdfFile, "SavePdfFile:",
            [](T &t, const N &n) {
                // Each reader's table registers this row for itself, so one posting can reach
                // several readers; without the test each of them would save the same file.
                if (t.reader.isActiveReader())
                    t.pdfExport.saveIntoLibrary(text(n, "file"));
            } },
        { notif::kRefreshSearchResult,
            "RefreshSearchResult:", [](T &t, const N &) { t.storeRefresh.RefreshSearchResult(); } },
    };
    return table;
}

const std::vector<ReaderObserverTable::Row> &ReaderObserverTable::storeRows()
{
    static const std::vector<Row> table {
        { notif::kOpenLinkWithNote,
            "openLinkWithNote:", [](T &t, const N &n) { t.positions.openLinkWithNote(n); } },
        { notif::kRefreshAfterDBChange,
            "RefreshAfterDBChange:", [](T &t, const N &n) { t.storeRefresh.RefreshAfterDBChange(n); } },
        { notif::kReloadDigestNotes,
            "ReloadDigestNotes:", [](T &t, const N &n) { t.storeRefresh.ReloadDigestNotes(n); } },
    };
    return table;
}

// Registers nothing yet. Copying Targets copies its references, so the struct passed in may be a
// temporary, but the parts it names may not.
ReaderObserverTable::ReaderObserverTable(const void *observer, const Targets &targets)
    : m_observer(observer)
    , m_targets(targets)
{
}

// The registered closures hold a bare `this`, so both lists must be removed before the members go.
ReaderObserverTable::~ReaderObserverTable()
{
    removeRows(m_setUpIds);
    removeRows(m_storeIds);
}

void ReaderObserverTable::startSetUpRows()
{
    if (m_setUpIds.empty())
        registerRows(rows(), m_setUpIds);
}

void ReaderObserverTable::startStoreRows()
{
    // Calls are not counted: start, start, stop leaves three ids after the first start, still
    // three after the second, and none after the stop.
    if (m_storeIds.empty())
        registerRows(storeRows(), m_storeIds);
}

void ReaderObserverTable::stopStoreRows()
{
    removeRows(m_storeIds);
}

void ReaderObserverTable::registerRows(const std::vector<Row> &table, std::vector<quint64> &ids)
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    for (const Row &row : table) {
        // The closure outlives the loop, so it takes a copy of the pointer, not a reference to
        // `row`.
        const Handler method = row.method;
        ids.push_back(center.addObserver(
            m_observer, row.notification, nullptr, [this, method](const N &n) { method(m_targets, n); }));
    }
}

void ReaderObserverTable::removeRows(std::vector<quint64> &ids)
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    for (const quint64 id : ids)
        center.removeObserverById(id);
    // Without this, startStoreRows after a stop would find the old ids and register nothing.
    ids.clear();
}
