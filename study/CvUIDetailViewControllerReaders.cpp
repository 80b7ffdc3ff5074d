// The reader pane's one to three readers: their slots, frames and borders, the active reader, the
// divider drag and the layout menu.
#include "reader/PageSlider.h"
#include "study/CvUIDetailViewController.h"

#include "base/AppServices.h"
#include "base/BookIdentity.h"
#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "drawing/HighlightViewController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueText.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/View.h"
#include "reader/ActiveReader.h"
#include "reader/BookContents.h"
#include "reader/BookSearch.h"
#include "reader/BookViewController.h"
#include "study/CvUIBrowseBar.h"
#include "study/CvUIToolBar.h"
#include "study/CvUIView.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {
// Keeps the readers in slot order, with one of them active: that one drives the tool bar, fills
// the contents table and is published through ActiveReader. New readers pass through adoptReader()
// before they are used, and makeActive() moves the shared controls from one to the next. Frames
// and dividers are both worked out from m_multiviewSettings, a list of shares divided by their
// total, so the shares need not add up to 1. A divider drag moves a line and rewrites the shares;
// the readers are laid out from them when it ends.
const QString kHorizonalSplitKey = QStringLiteral("corvane_horizonalsplit");

double marginPanelWidth()
{
    // Without application services the note line's default width stands in, so the readers' area
    // can still be worked out.
    const AppServices *services = AppServices::current();
    return services ? services->marginPanelWidth() : double(NoteLineViewController::kDefaultWidth);
}

// An odd size loses a point, an odd origin gains one: readers never start or end between pixels
// of a two-times screen.
double evenDown(double value)
{
    // For example, 301.5 floors to 301, which is odd, and becomes 300. The remainder of a negative
    // odd number is -1, so the test is against 0 and not for 1.
    const double whole = std::floor(value);
    return std::fmod(whole, 2) != 0 ? whole - 1 : whole;
}

double evenUp(double value)
{
    // For example, 300.2 becomes 301 and then 302, while 300 stays 300.
    const double whole = std::ceil(value);
    return std::fmod(whole, 2) != 0 ? whole + 1 : whole;
}

} // namespace

// ---- Slots and the active reader -------------------------------------------------------------------

void CvUIDetailViewController::setBookViewController(std::shared_ptr<BookViewController> reader)
{
    // Null empties the pane. m_bookViewController still names the last active reader when
    // makeActive() runs, which lets that reader give up the tool bar controls.
    if (!reader) {
        // Only a view that hangs directly in this pane is removed, and the load tests keep the
        // check from creating views just to take them out.
        for (const auto &gone : m_bookViewControllers)
            if (gone->isViewLoaded() && isViewLoaded() && gone->view()->superview() == view())
                gone->view()->removeFromSuperview();
        m_bookViewControllers.clear();
        makeActive(nullptr);
        return;
    }
    const auto slot = std::find(m_bookViewControllers.begin(), m_bookViewControllers.end(), reader);
    if (slot == m_bookViewControllers.end()) {
        // A reader not held yet replaces the active one in its slot: with A, B, C and B active, X
        // gives A, X, C. The replaced reader lives on through m_bookViewController until
        // makeActive() has released its controls. With no active slot, as for the first reader,
        // the new one goes to the front.
        const auto active
            = std::find(m_bookViewControllers.begin(), m_bookViewControllers.end(), m_bookViewController);
        if (active != m_bookViewControllers.end()) {
            if ((*active)->isViewLoaded() && isViewLoaded() && (*active)->view()->superview() == view())
                (*active)->view()->removeFromSuperview();
            *active = reader;
        } else {
            m_bookViewControllers.insert(m_bookViewControllers.begin(), reader);
        }
        // Must come before makeActive(), so that the reader has its hosts, search queue and pane
        // when it takes over the controls and is laid out.
        adoptReader(reader);
    }
    makeActive(std::move(reader));
}

// Both ways into a slot, replacing the active reader and raising the reader count, come through
// here. A reader already held is not adopted again when it becomes active.
void CvUIDetailViewController::adoptReader(const std::shared_ptr<BookViewController> &reader)
{
    reader->setHosts(readerHosts());
    reader->search().setSearchQueue(m_searchQueue);
    // The pane may be made outside a shared pointer (then the reader simply has no pane).
    const auto self = std::static_pointer_cast<CvUIDetailViewController>(weak_from_this().lock());
    reader->setReaderPane(std::static_pointer_cast<ReaderPane>(self));
}

void CvUIDetailViewController::makeActive(std::shared_ptr<BookViewController> reader)
{
    // Only the active reader drives the tool bar's page controls.
    if (m_bookViewController && m_bookViewController != reader)
        m_bookViewController->setToolBarControls(nullptr, nullptr, nullptr, nullptr);
    m_bookViewController = std::move(reader);
    // Set before the null test, so emptying the pane also clears the published reader.
    ActiveReader::setReader(m_bookViewController);
    if (!m_bookViewController)
        return;
    m_bookViewController->setToolBarControls(
        m_toolBar->slider(), m_toolBar->sliderLabel(), m_toolBar->progressView(), m_toolBar->progressInfo());
    m_bookViewController->pageSlider().showSlider(true);
    m_bookViewController->contents().setTocView(m_skUIView->fSummaryTableView());
    // Without a window the table is off screen, and nothing has to be redrawn for the change of
    // reader.
    if (m_skUIView->fSummaryTableView()->window())
        m_skUIView->fSummaryTableView()->reloadData();
    if (isViewLoaded())
        layoutReader();
}

void CvUIDetailViewController::activeBookViewController(const fnd::Notification &notification)
{
    // The notification carries a weak pointer: a reader that is gone by now locks to null and is
    // ignored, like one that is already active.
    const std::shared_ptr<BookViewController> reader
        = notification.value(QStringLiteral("controller")).value<std::weak_ptr<BookViewController>>().lock();
    if (!reader || reader == m_bookViewController)
        return;
    // This has to happen before the switch, because afterwards m_bookViewController names the new
    // reader and the old one would keep its search and focus note.
    if (m_bookViewController) {
        m_bookViewController->search().stopSearch();
        m_bookViewController->setPdfFocusNote(nullptr);
    }
    // Asked before setBookViewController(), which puts an unknown reader into a slot and would
    // make the answer true for every reader.
    const bool ours = std::find(m_bookViewControllers.begin(), m_bookViewControllers.end(), reader)
        != m_bookViewControllers.end();
    setBookViewController(reader);
    if (ours && m_bookViewControllers.size() > 1)
        m_bookViewController->refreshNotelineAsync(
            QVariantMap { { QStringLiteral("NotesDirty"), true } }, 0.2);
    applyReaderBorders();
    refreshBookHeader();
    // The contents on screen search again in the new reader; else they set the search up for it
    // when they open next.
    if (summaryShown()) {
        const void *self = this;
        // Cancelling first restarts the wait, so quick switches from A to B to C lead to one
        // search, run in the reader that is active by then.
        fnd::DelayedCalls::cancel(self, "refreshSearch", {});
        fnd::DelayedCalls::perform(self, "refreshSearch", {}, 1000, [this] { refreshSearch(); });
    } else {
        m_needsInitBookSearch = true;
    }
}

// Returns the reader whose view contains the given one. A null view, or one outside every loaded
// reader, falls back to the active reader, so the result is null only when none is active. The
// pointer does not own the reader.
BookViewController *CvUIDetailViewController::bookViewControllerWithView(ui::View *view) const
{
    if (view)
        for (const auto &reader : m_bookViewControllers)
            if (reader->isViewLoaded() && view->isDescendantOfView(reader->view()))
                return reader.get();
    return m_bookViewController.get();
}

std::shared_ptr<BookViewController> CvUIDetailViewController::bestBookViewControllerForMd5(
    const QString &bookmd5)
{
    const auto shows = [&bookmd5](const BookViewController &reader) {
        const std::shared_ptr<CvBook> book = reader.currBook();
        return book && isEqualToMd5(book->md5real(), bookmd5);
    };
    // The active reader is preferred even if an earlier slot shows the same book. It is also the
    // answer when no reader shows the book, so a result is no proof that the book is open there.
    if (!m_bookViewController || shows(*m_bookViewController))
        return m_bookViewController;
    for (const auto &reader : m_bookViewControllers)
        if (shows(*reader))
            return reader;
    return m_bookViewController;
}

void CvUIDetailViewController::setMultiViewCount(int count)
{
    count = std::clamp(count, 1, kMaxReaders);
    // An empty pane first gets one active reader, because the steps below keep that reader and
    // copy its book.
    if (m_bookViewControllers.empty())
        setBookViewController(std::make_shared<BookViewController>());
    // Positive means readers to close, negative means readers to add. Going from 3 to 1 gives 2,
    // so both inactive readers go; going from 1 to 3 gives -2, so the second loop runs twice.
    int surplus = int(m_bookViewControllers.size()) - count;
    // Fewer: the active reader always stays; the others go in slot order.
    const auto readers = m_bookViewControllers;
    // Walks a copy of the slots, since erasing from the list being walked would break the
    // iteration. The copy also keeps the closed readers alive until the method ends.
    for (const auto &reader : readers) {
        if (surplus <= 0)
            break;
        if (reader == m_bookViewController)
            continue;
        reader->closeBook();
        if (reader->isViewLoaded())
            reader->view()->removeFromSuperview();
        m_bookViewControllers.erase(
            std::find(m_bookViewControllers.begin(), m_bookViewControllers.end(), reader));
        --surplus;
    }
    // More: new readers in the last slots show what the active reader shows, from its start.
    for (; surplus < 0; ++surplus) {
        auto reader = std::make_shared<BookViewController>();
        // The reader needs its slot before the layout: frameForBookViewController() returns an
        // empty frame for a reader the pane does not hold while it holds others.
        m_bookViewControllers.push_back(reader);
        adoptReader(reader);
        if (isViewLoaded())
            layoutReader();
        if (const std::shared_ptr<CvBook> book = m_bookViewController->currBook()) {
            const QString topicid = m_bookViewController->currTopicId();
            reader->setCurrentBook(book->md5real(), topicid);
            reader->openBook(book, topicid, {}, std::nullopt);
        }
    }
    // The readers take their new frames first, so a new layout direction fits them.
    if (isViewLoaded())
        layoutReader();
    // Looks: one reader follows the layout direction the user left it in; side by side, each
    // reader lays its pages out in one column.
    if (m_bookViewControllers.size() == 1) {
        // A direction that was never stored changes nothing. Any stored nonzero number counts as 1
        // for the comparison. transLayoutDir() takes no target direction, so it is called only
        // when the stored and present ones differ.
        const CvModelTool *tool = CvModelTool::sharedInstance();
        const std::optional<QVariantMap> status = tool ? tool->getUiStatus() : std::nullopt;
        const QVariant stored = status ? status->value(QStringLiteral("bookviewmode")) : QVariant();
        if (stored.isValid() && (stored.toInt() != 0 ? 1 : 0) != m_bookViewController->viewmode()
            && m_bookViewController->isViewLoaded())
            m_bookViewController->layout().transLayoutDir();
    } else {
        // Only readers at viewmode 0 are turned; those that already have the other mode are left
        // alone.
        for (const auto &reader : m_bookViewControllers)
            if (reader->viewmode() == 0 && reader->isViewLoaded())
                reader->layout().transLayoutDir();
    }
    applyReaderBorders();
}

void CvUIDetailViewController::applyReaderBorders()
{
    const RgbaColor background = InterfaceTheme::defaultBackgroundColor();
    const RgbaColor active
        = RgbaColor::mix(InterfaceTheme::defaultTintColor(), background, m_style.activeReaderBorderTintShare);
    const bool several = m_bookViewControllers.size() > 1;
    for (const auto &reader : m_bookViewControllers) {
        if (!reader->isViewLoaded())
            continue;
        ui::Layer *layer = reader->view()->layer();
        // The border and corners are reset explicitly, because a reader that is now alone may
        // still carry them from when it stood beside others.
        if (!several) {
            layer->setBorderWidth(0);
            layer->setBorderColor(Qt::transparent);
            layer->setCornerRadius(0);
            continue;
        }
        const bool isActive = reader == m_bookViewController;
        layer->setCornerRadius(m_style.readerCornerRadius);
        layer->setBorderWidth(isActive ? m_style.activeReaderBorder : m_style.otherReaderBorder);
        // The inactive readers' borders take the background colour, so only the active one stands
        // out.
        layer->setBorderColor(toQColor(isActive ? active : background));
    }
}

// ---- Frames and dividers ---------------------------------------------------------------------------

QRectF CvUIDetailViewController::readersArea() const
{
    auto *self = const_cast<CvUIDetailViewController *>(this);
    const QRectF b = self->view()->bounds();
    QRectF area = b;
    // Visible bars take their heights off the area. A pane 800 high with 60 covered on top and
    // bars of 50 and 40 leaves 650, starting at 60. The lower limit of 0 keeps a very low pane
    // from getting a negative height.
    if (m_barsShown) {
        const qreal top = studyBarCover();
        const qreal below = m_toolBar->style().height + m_browseBar->style().height;
        area = QRectF(b.x(), b.y() + top, b.width(), qMax<qreal>(0, b.height() - top - below));
    }
    // One reader lies under the note line column; several share what the column leaves.
    if (m_bookViewControllers.size() > 1 && m_notemode)
        area.setWidth(qMax<qreal>(0, area.width() - marginPanelWidth()));
    return area;
}

double CvUIDetailViewController::splitExtent() const
{
    // The length that the shares divide: the width when m_horizonalSplit is set, else the height.
    // It follows the bars and the note line column, so showing those moves the dividers without
    // changing the shares.
    const QRectF area = readersArea();
    return m_horizonalSplit ? area.width() : area.height();
}

double CvUIDetailViewController::normalizedShares()
{
    const int n = qMax(1, int(m_bookViewControllers.size()));
    // A list that does not fit the number of readers, as after setMultiViewCount() or from a saved
    // layout of another size, gives way to equal shares. The list is not rescaled otherwise;
    // callers divide by the returned total, so 1, 1, 2 returns 4 and the last reader gets half.
    if (m_multiviewSettings.size() != n) {
        m_multiviewSettings = QList<double>(n, 1.0 / n);
        return 1;
    }
    double total = 0;
    for (double share : m_multiviewSettings)
        total += share;
    // Written as a negation so that a total that is not a number lands here too, along with zero
    // and negative ones. Callers can therefore divide by the result.
    if (!(total > 0)) {
        m_multiviewSettings = QList<double>(n, 1.0 / n);
        return 1;
    }
    return total;
}

double CvUIDetailViewController::splitFromIndex(int index)
{
    // Index i is the boundary in front of reader i, so 0 is the start and the reader count is the
    // end. The drag can thus ask for the neighbours of the first and last divider without special
    // cases.
    if (index <= 0)
        return 0;
    if (index >= int(m_bookViewControllers.size()))
        return splitExtent();
    const double total = normalizedShares();
    double sum = 0;
    for (int i = 0; i < index; ++i)
        sum += m_multiviewSettings.at(i);
    // With shares 1, 1, 2 and an extent of 800, index 2 gives 2 * 800 / 4 = 400.
    return sum * splitExtent() / total;
}

QRectF CvUIDetailViewController::frameForBookViewController(const BookViewController *reader)
{
    // Null before the view exists; a reader the pane does not hold has no place in it.
    if (!reader || !isViewLoaded())
        return {};
    const auto slot = std::find_if(m_bookViewControllers.begin(), m_bookViewControllers.end(),
        [reader](const auto &held) { return held.get() == reader; });
    // While the pane holds no reader, the whole area is returned, so a first reader's frame can be
    // found before it has a slot.
    if (slot == m_bookViewControllers.end())
        return m_bookViewControllers.empty() ? readersArea() : QRectF();
    QRectF frame = readersArea();
    // A single reader fills the area as it is, without rounding or insets.
    if (m_bookViewControllers.size() == 1)
        return frame;
    const double total = normalizedShares();
    const double extent = m_horizonalSplit ? frame.width() : frame.height();
    double origin = m_horizonalSplit ? frame.x() : frame.y();
    for (int k = 0; k < int(m_bookViewControllers.size()); ++k) {
        // Sizes round down and the next origin rounds up, so neighbours cannot overlap. Three
        // equal shares of 1000 are 333.3 each: the readers get a width of 332 at origins 0, 334
        // and 668.
        const double share = m_multiviewSettings.at(k) * extent / total;
        if (m_bookViewControllers.at(k).get() == reader) {
            if (m_horizonalSplit)
                frame = QRectF(origin, frame.y(), evenDown(share), frame.height());
            else
                frame = QRectF(frame.x(), origin, frame.width(), evenDown(share));
            break;
        }
        origin = evenUp(origin + share);
    }
    // The insets are named by the split direction, so they swap axes with it. Between two readers
    // the inset along the split counts twice, once from each side, and this widens the gap that
    // isOverSplit() looks for.
    return m_horizonalSplit ? frame.adjusted(m_style.readerInsetAlong, m_style.readerInsetAcross,
               -m_style.readerInsetAlong, -m_style.readerInsetAcross)
                            : frame.adjusted(m_style.readerInsetAcross, m_style.readerInsetAlong,
                                -m_style.readerInsetAcross, -m_style.readerInsetAlong);
}

bool CvUIDetailViewController::isOverSplit(const QPointF &point) const
{
    // Adding 1 to the index, rather than taking 1 from the size, matters because the size is
    // unsigned and would wrap around for an empty list.
    for (size_t i = 0; i + 1 < m_bookViewControllers.size(); ++i) {
        const auto &here = m_bookViewControllers.at(i);
        const auto &next = m_bookViewControllers.at(i + 1);
        if (!here->isViewLoaded() || !next->isViewLoaded())
            continue;
        // Compares the point with the frames on screen and only along the split, edges included. A
        // pair with an unloaded view has no frame to compare and is skipped.
        const QRectF a = here->view()->frame();
        const QRectF b = next->view()->frame();
        if (m_horizonalSplit ? (a.right() <= point.x() && point.x() <= b.left())
                             : (a.bottom() <= point.y() && point.y() <= b.top()))
            return true;
    }
    return false;
}

void CvUIDetailViewController::setHorizonalSplit(bool on)
{
    // The shares survive a change of direction because they are proportions, not lengths: readers
    // at 30 and 70 percent of the height get 30 and 70 percent of the width.
    m_horizonalSplit = on;
    fnd::UserDefaults::standardUserDefaults().setBool(on, kHorizonalSplitKey);
    if (isViewLoaded())
        layoutReader();
}

void CvUIDetailViewController::layoutDetailView()
{
    if (!isViewLoaded())
        return;
    layoutReader();
    m_toolBar->layoutSubviews();
}

// ---- Dragging a divider ------------------------------------------------------------------------

bool CvUIDetailViewController::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    // Only the divider drag is judged here; every other recognizer may begin.
    if (recognizer != m_longG.get())
        return true;
    // The pen's bit in the highlight mode is 4, so with the pen active a stroke that starts near a
    // gap is not taken for a divider drag.
    if (m_bookViewControllers.size() < 2 || !m_bookViewController
        || m_bookViewController->highlightMode() >= 4)
        return false;
    // Tests where the touch began, since by the time a pan is recognised the finger may have left
    // the narrow gap.
    return isOverSplit(m_longG->startPointInView(view()));
}

void CvUIDetailViewController::handleLongPress(ui::PanGestureRecognizer &recognizer)
{
    const auto along = [this](const QPointF &p) { return m_horizonalSplit ? p.x() : p.y(); };
    switch (recognizer.state()) {
    case ui::GestureRecognizer::State::Began: {
        // 0 means that no divider is held, and the Changed step then does nothing. Resetting it
        // here keeps a touch that misses every divider from moving the one dragged last.
        m_dragIndex = 0;
        if (m_bookViewControllers.size() < 2 || !m_bookViewController)
            return;
        const double start = along(recognizer.startPointInView(view()));
        for (int i = 1; i < int(m_bookViewControllers.size()); ++i) {
            const double split = splitFromIndex(i);
            // The first divider within reach wins. With a reach of 20, a divider at 400 is caught
            // from 380 to 420.
            if (start < split - m_style.dividerReach || start > split + m_style.dividerReach)
                continue;
            // Keeps the finger's distance from the divider so that the line does not jump: a start
            // at 406 on a divider at 400 gives 6, and a finger at 450 then puts it at 444.
            m_deltaY = start - split;
            m_dragIndex = i;
            // The active reader's frame supplies the line's position and length across the split;
            // only the other axis is replaced.
            QRectF line = m_bookViewController->view()->frame();
            if (m_horizonalSplit)
                line = QRectF(
                    split - m_style.dividerLineHalf, line.y(), 2 * m_style.dividerLineHalf, line.height());
            else
                line = QRectF(
                    line.x(), split - m_style.dividerLineHalf, line.width(), 2 * m_style.dividerLineHalf);
            m_draggingLine = std::make_shared<ui::View>(line);
            RgbaColor tint = InterfaceTheme::defaultTintColor();
            tint.alpha = m_style.dividerLineOpacity;
            m_draggingLine->setBackgroundColor(toQColor(tint));
            // The line is twice this radius thick, which rounds its ends fully.
            m_draggingLine->layer()->setCornerRadius(m_style.dividerLineHalf);
            view()->addSubview(m_draggingLine);
            return;
        }
        return;
    }
    case ui::GestureRecognizer::State::Changed: {
        if (m_dragIndex < 1)
            return;
        double x = along(recognizer.locationInView(view())) - m_deltaY;
        // The boundaries on both sides stay where they are, so only the two readers next to the
        // divider change size.
        const double prev = splitFromIndex(m_dragIndex - 1);
        const double next = splitFromIndex(m_dragIndex + 1);
        // Room kept for each of the two readers. The cap of a third keeps the lower limit below
        // the upper one when space is short: with a minimum of 150, a span of 900 allows 150 to
        // 750, and a span of 300 allows 100 to 200.
        const double keep = std::min((next - prev) / 3, m_style.minimumReaderShare);
        x = std::min(next - keep, std::max(prev + keep, x));
        if (m_draggingLine) {
            QRectF line = m_draggingLine->frame();
            line.moveTo(m_horizonalSplit ? QPointF(x - m_style.dividerLineHalf, line.y())
                                         : QPointF(line.x(), x - m_style.dividerLineHalf));
            m_draggingLine->setFrame(line);
        }
        const double extent = splitExtent();
        // With no length to divide, the old shares are kept, since the division below would give
        // no usable numbers.
        if (!(extent > 0))
            return;
        QList<double> shares;
        // Each share is the distance between two boundaries, with x in place of the dragged one.
        // At an extent of 900 with dividers at 300 and 600, dragging the first to 400 gives
        // 400/900, 200/900 and 300/900.
        for (int i = 1; i <= int(m_bookViewControllers.size()); ++i) {
            const double a = i == m_dragIndex ? x : splitFromIndex(i);
            const double b = i - 1 == m_dragIndex ? x : splitFromIndex(i - 1);
            shares.append((a - b) / extent);
        }
        // Assigned only after the loop, because splitFromIndex() reads the old shares while the
        // new ones are being collected.
        m_multiviewSettings = shares;
        return;
    }
    // A cancelled drag ends like a finished one: the shares from the last move stay and are not
    // rolled back.
    case ui::GestureRecognizer::State::Ended:
    case ui::GestureRecognizer::State::Cancelled:
        if (m_draggingLine) {
            m_draggingLine->removeFromSuperview();
            m_draggingLine.reset();
        }
        layoutDetailView();
        saveBookViewStatus();
        return;
    default:
        return;
    }
}

// ---- The layout menu --------------------------------------------------------------------------

void CvUIDetailViewController::multiView(ui::View *sender)
{
    // Saves the state while all readers of the present layout are still there, as a choice from
    // the menu may close some of them.
    saveBookViewStatus();
    dismissMenu();
    if (!sender || !isViewLoaded() || !sender->window())
        return;
    const int count = bookViewControllerCount();
    // Wraps a plain action in the two-argument selector that the command table holds; the
    // arguments are dropped.
    const auto row = [](const char *key, std::function<void()> action, bool checked) {
        QVariantMap command;
        command.insert(QStringLiteral("title"), QCoreApplication::translate("Localizable", key));
        command.insert(QStringLiteral("checked"), checked);
        command.insert(QStringLiteral("selector"),
            QVariant::fromValue(CvUIMenuController::Selector(
                [action = std::move(action)](const QVariant &, const QVariant &) { action(); })));
        return command;
    };
    auto menu = std::make_shared<CvUIMenuController>();
    // The titles are lookup keys for the translations, so their spelling, "Horizonal" included,
    // has to match the translation entries.
    menu->commandTable = { row(
                               "1 book view", [this] { oneView(); }, count == 1),
        row(
            "2 book views", [this] { twoView(); }, count == 2),
        row(
            "3 book views", [this] { threeView(); }, count == 3),
        row(
            "Vertical split", [this] { verticalSplit(); }, !m_horizonalSplit),
        row(
            "Horizonal split", [this] { horizonalSplit(nullptr); }, m_horizonalSplit) };
    // Offsets and counts index commandTable: rows 0 to 2 set the number of readers, rows 3 and 4
    // the direction. Adding or moving a row means changing these numbers too.
    menu->sections = { QVariantMap { { QStringLiteral("noheader"), true }, { QStringLiteral("offset"), 0 },
                           { QStringLiteral("count"), 3 } },
        QVariantMap { { QStringLiteral("offset"), 3 }, { QStringLiteral("count"), 2 } } };
    menu->rowHeight = qint32(m_style.readersMenuRowHeight);
    menu->secHeight = qint32(m_style.readersMenuHeaderHeight);
    // Room for all rows and one header, as the first section has none. With rows of 44 and a
    // header of 20, five rows need 240.
    const QSizeF size(m_style.readersMenuWidth,
        menu->commandTable.size() * m_style.readersMenuRowHeight + m_style.readersMenuHeaderHeight);
    menu->setPreferredContentSize(size);
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    m_popover = std::make_shared<CvUIPopoverController>(menu);
    m_popover->setPopoverPreferContentSize(size);
    m_popover->setDelegate(this);
    m_popover->presentPopoverFromRect(
        sender->convertRectTo(sender->bounds(), view()), view(), ui::PopoverArrowDirectionAny, true);
}

void CvUIDetailViewController::dismissMenu()
{
    // The member is emptied first, so a repeated call finds nothing to close. The popover goes to
    // releaseLater() instead of being dropped here, because the call may come from an action of
    // the very menu being closed.
    if (const std::shared_ptr<CvUIPopoverController> popover = std::exchange(m_popover, nullptr)) {
        popover->dismissPopoverAnimated(true);
        CvUIPopoverController::releaseLater(popover);
    }
}

void CvUIDetailViewController::oneView()
{
    dismissMenu();
    setMultiViewCount(1);
    saveBookViewStatus();
}

void CvUIDetailViewController::twoView()
{
    dismissMenu();
    setMultiViewCount(2);
}

void CvUIDetailViewController::threeView()
{
    dismissMenu();
    setMultiViewCount(3);
}

void CvUIDetailViewController::verticalSplit()
{
    dismissMenu();
    // Stacks the readers from top to bottom. With a single reader nothing moves, but the direction
    // is stored and applies once a second one is added.
    setHorizonalSplit(false);
}

void CvUIDetailViewController::horizonalSplit(const void *)
{
    dismissMenu();
    // Puts the readers side by side, with the shares dividing the width. The pointer parameter is
    // not used, and the menu passes null for it.
    setHorizonalSplit(true);
}
