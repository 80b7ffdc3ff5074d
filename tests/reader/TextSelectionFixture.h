#pragma once
// The selection tests: a reader over six 600 x 800 pages with five lines of text near the top (x
// 72.., baselines 740, 722, ..) and a red square without text (100..300 on both axes); a page view
// shows its page at 600 x 800 points at the window's origin, so window, view and page units agree
// (y flipped). The pans drive the selection the way the reader's handlers do.
#include "reader/NoteFixture.h"
#include "reader/PageViewFixture.h"
#include "reader/ReaderDocument.h"

#include "base/views/SelectionPanGesture.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"
#include "reader/FocusNote.h"
#include "reader/HighlightPanGesture.h"
#include "reader/NoteSelectionList.h"
#include "reader/PDFPageScrollView.h"
#include "reader/ReaderNotifications.h"
#include "reader/SelectionGestures.h"
#include "support/FakeReaderHosts.h"
#include "support/FakeReaderPane.h"

#include <QLineF>
#include <QPainter>

#include <cmath>

namespace textselection {

using namespace vltest;

inline constexpr char kBook[] = "0123456789abcdef0123456789abcdef";

// Keeps the posts of one notification.
struct Posts
{
    explicit Posts(const QString &name)
    {
        token = fnd::NotificationCenter::defaultCenter().addHandler(
            name, nullptr, [this](const fnd::Notification &n) { posted << n; });
    }
    ~Posts() { fnd::NotificationCenter::defaultCenter().removeObserverById(token); }
    QList<fnd::Notification> posted;
    fnd::NotificationCenter::ObserverId token = 0;
};

struct Pane : vltest::FakeReaderPane
{
    bool applePencilMode() const override { return false; }
    void setApplePencilMode(bool) override { }
    void cancelPalette() override { }
    bool wholeWord() const override { return whole; }
    bool whole = false;
};

inline QRectF rectOf(const QVariant &piece)
{
    return SelectionPiece::fromMap(piece.toMap()).rect;
}

// The selection menu is on screen (its first item copies the selection).
inline bool selectionMenuShown()
{
    const auto menu = ui::PopupMenu::shownMenu();
    return menu && !menu->items().isEmpty() && menu->items().first().title == QLatin1String("CopyHighlight");
}

class TextSelectionTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        openDocument(notePagesDocument(6));
        reader->setReaderPane(pane);
        book = store::recordCast<CvBook>(insert(QStringLiteral("Book"), { { "md5", kBook } }));
        reader->setCurrBook(book);
        reader->setCurrentBook(QString::fromLatin1(kBook), QStringLiteral("T1"));
        readerView = std::make_shared<ui::View>(QRectF(0, 0, kW, kH));
        reader->setView(readerView);
        window->addSubview(readerView);
    }
    void TearDown() override
    {
        for (const auto &page : reader->layout().visiblePages())
            page->removeFromSuperview();
        readerView.reset();
        window.reset();
        reader.reset();
        ui::AnimationClock::shared().setManual(false);
        fnd::Clock::setSystem();
        PageViewTest::TearDown();
    }
    // The reader's document becomes `bytes` (its earlier page views must be gone).
    void openDocument(const std::string &bytes)
    {
        m_path
            = QString::fromStdString(makeTempDir("selection")) + QStringLiteral("/book%1.pdf").arg(++m_docs);
        ASSERT_TRUE(PdfBuilder::writeFile(m_path.toStdString(), bytes));
        reader->document().setHandle(nullptr);
        // The reader's own render callbacks: pictures of area notes are PageBitmaps.
        const PdfViewCallbacks callbacks = pageBitmapCallbacks();
        m_bridge = std::make_unique<Bridge>(m_path.toStdString(), &callbacks);
        reader->document().setUrl(QUrl::fromLocalFile(m_path));
        reader->document().setHandle(m_bridge->handle);
    }
    // The container of 1-based page `pageNo` at the reader view's origin, its page view `size`
    // points large, with the page's notes of the store.
    PDFPageView *place(int pageNo, QSizeF size = { kW, kH })
    {
        auto container = std::make_shared<PDFPageScrollView>(QRectF(QPointF(0, 0), size));
        // Touches go past the container to the reader's view and its recognisers.
        container->setUserInteractionEnabled(false);
        readerView->addSubview(container);
        reader->layout().configurePage(container, pageNo - 1);
        container->displayImage(m_bridge->handle, size);
        PDFPageView *page = container->imageView();
        page->setBookNotes(
            reader->layout().getBookNotes(QString::fromLatin1(kBook), QStringLiteral("T1"), pageNo));
        page->refreshUserLayer();
        return page;
    }
    // A note of the store on the book, its range as given.
    std::shared_ptr<CvBookNote> storedNote(const QVariantMap &values)
    {
        QVariantMap v = values;
        v.insert(QStringLiteral("noteid"), QStringLiteral("S%1").arg(++m_count));
        v.insert(QStringLiteral("topicid"), QStringLiteral("T1"));
        v.insert(QStringLiteral("bookmd5"), QString::fromLatin1(kBook));
        v.insert(QStringLiteral("highlight_style"), QStringLiteral("tarnel-annotation3"));
        return store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), v));
    }
    // The pan drives the selection the way the reader's pan handler does.
    std::shared_ptr<SelectionPanGesture> selectionPan()
    {
        auto pan = std::make_shared<SelectionPanGesture>([this](ui::GestureRecognizer &g) {
            switch (g.state()) {
            case ui::GestureRecognizer::State::Began:
                reader->selectionGestures().selectionPanBegan(g);
                break;
            case ui::GestureRecognizer::State::Changed:
                reader->selectionGestures().selectionPanChanged(g);
                break;
            case ui::GestureRecognizer::State::Ended:
                reader->selectionGestures().selectionPanEnded();
                break;
            default:
                break;
            }
        });
        readerView->addGestureRecognizer(pan);
        return pan;
    }
    // The highlight pan drives a press-and-sweep the way the reader's handler does.
    std::shared_ptr<HighlightPanGesture> sweepPan()
    {
        auto pan = std::make_shared<HighlightPanGesture>([this](ui::GestureRecognizer &g) {
            switch (g.state()) {
            case ui::GestureRecognizer::State::Began:
                reader->selectionGestures().sweepBegan(g);
                break;
            case ui::GestureRecognizer::State::Changed:
                reader->selectionGestures().sweepChanged(g);
                break;
            case ui::GestureRecognizer::State::Ended:
                reader->selectionGestures().sweepEnded(g);
                break;
            case ui::GestureRecognizer::State::Cancelled:
                reader->selectionGestures().sweepCancelled();
                break;
            default:
                break;
            }
        });
        readerView->addGestureRecognizer(pan);
        return pan;
    }
    // One finger from `from` through `points` (window coordinates), lifted at the last one.
    void drag(QPointF from, const QList<QPointF> &points)
    {
        const int id = window->beginTouch(from, next());
        for (const QPointF &p : points)
            window->moveTouch(id, p, next());
        window->endTouch(id, points.isEmpty() ? from : points.last(), next());
    }
    double next()
    {
        m_time += 0.02;
        ui::AnimationClock::shared().advanceTo(m_time);
        return m_time;
    }
    QString textOf(const SelectionPieces &pieces) const { return m_bridge->api->copySelToText(pieces, true); }
    int noteCount() const
    {
        return int(reader->layout().getBookNotes(QString::fromLatin1(kBook), QStringLiteral("T1"), 1).size());
    }
    // The one piece is a square of 10 view points around `point` (page coordinates).
    static void expectSquare(const PDFPageView &view, const SelectionPieces &list, QPointF point)
    {
        const QRectF inView = view.cvtRectToView(list.first().rect);
        EXPECT_NEAR(inView.width(), 10, 0.01);
        EXPECT_NEAR(inView.height(), 10, 0.01);
        EXPECT_NEAR(inView.center().x(), view.cvtToView(point).x(), 0.01);
        EXPECT_NEAR(inView.center().y(), view.cvtToView(point).y(), 0.01);
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, kW, kH));
    ui::ViewPtr readerView;
    std::shared_ptr<Pane> pane = std::make_shared<Pane>();
    std::shared_ptr<CvBook> book;
    double m_time = 10;
    int m_docs = 0;
};

} // namespace textselection
