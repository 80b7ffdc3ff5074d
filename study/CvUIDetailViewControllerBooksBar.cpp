// The reader pane's books bar and navigation bar. The pane makes both with its view and keeps them
// hidden; the books bar is still rebuilt for every notebook opened and toggled between below the
// navigation bar and behind it, and the navigation bar lays its buttons out for the study board.
//
// Failure modes: a notebook that is not in the store, or books missing from the library, give a
// bar with fewer covers (at least the "+"); a cover of a book without a picture shows none.
#include "study/CvUIDetailViewController.h"

#include "base/BookIdentity.h"
#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "library/BookCover.h"
#include "library/LibraryNotifications.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PngImage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ScrollView.h"
#include "reader/BookViewController.h"
#include "study/CvUINavigationBar.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/CvUIView.h"

namespace {

// True keeps the books bar just below the navigation bar, false at the pane's top edge behind it.
// buildBars reads the value for the first position and switchBooksBar flips it, so the choice
// lasts between runs.
const QString kBooksBarStatusKey = QStringLiteral("corvane_booksbarstatus");
constexpr qreal kBarHeight = 40;
// Width of one slot in the row. Cover i starts at 50 * i + 10 and is 30 wide, which leaves 10 on
// either side; the "+" takes the slot after the last cover, inset by 5 and 40 wide.
constexpr qreal kStep = 50;
constexpr qreal kCoverX = 10;
constexpr qreal kCoverY = 5;
constexpr qreal kCoverSide = 30;
constexpr qreal kPlusX = 5;
constexpr qreal kPlusSide = 40;
constexpr qreal kShadowOpacity = 0.5;
constexpr qreal kShadowRadius = 2;
constexpr qreal kCurrentShadowOpacity = 0.8;
constexpr qreal kCurrentShadowRadius = 4;

// The zero offset spreads the shadow evenly around the view, so a stronger opacity and radius read
// as a glow that marks the current book.
void shadow(ui::View &view, qreal opacity, qreal radius)
{
    ui::Layer *layer = view.layer();
    layer->setShadowOpacity(opacity);
    layer->setShadowOffset(QSizeF(0, 0));
    layer->setShadowRadius(radius);
}

} // namespace

// ---- Making the bars -----------------------------------------------------------------------------

void CvUIDetailViewController::buildBars()
{
    CvUIView &root = *m_skUIView;
    const qreal w = root.bounds().width();

    auto books = std::make_shared<ui::View>(QRectF(192, kBarHeight, 384, kBarHeight));
    books->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleWidth
        | ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleBottomMargin);
    books->layer()->setCornerRadius(5);
    // The corner radius rounds the bar's own background; clipping is needed as well so that covers
    // scrolled to the ends are cut off at the bar's edge.
    books->setClipsToBounds(true);
    QColor background = toQColor(InterfaceTheme::defaultBackgroundColor());
    background.setAlphaF(0.5f);
    books->setBackgroundColor(background);
    auto scroll = std::make_shared<ui::ScrollView>(books->bounds());
    scroll->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    scroll->setBounces(true);
    books->addSubview(scroll);
    root.addSubview(books);
    root.setBooksBar(books, scroll);
    // The desktop reports the pad idiom: a first start puts the bar below the navigation bar.
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // A missing value and a stored false both read as false through boolForKey, so the object
    // itself is tested. A user's earlier choice of false is therefore not overwritten.
    if (!defaults.objectForKey(kBooksBarStatusKey).isValid())
        defaults.setBool(true, kBooksBarStatusKey);
    QRectF f = books->frame();
    // With a bar 40 high this gives y 40 for below and y 0 for behind. Only the vertical position
    // is decided here; centreBooksBar sets the horizontal one.
    f.moveTop(defaults.boolForKey(kBooksBarStatusKey) ? f.height() : 0);
    books->setFrame(f);
    books->setHidden(true);

    auto bar = std::make_shared<CvUINavigationBar>(QRectF(0, 0, w, kBarHeight));
    bar->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    // The buttons span the bar's full height and differ in x, width and the edge they keep to.
    // Left ones have a flexible right margin, right ones a flexible left margin, and the title
    // button between them stretches.
    const auto button = [](qreal x, qreal width, ui::AutoresizingMask mask) {
        auto made
            = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, QRectF(x, 0, width, kBarHeight));
        made->setAutoresizingMask(mask);
        return made;
    };
    const ui::AutoresizingMask left
        = ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleBottomMargin;
    const ui::AutoresizingMask right
        = ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleBottomMargin;
    bar->setBorder(std::make_shared<ui::View>());
    bar->setRootBtn(button(0, 51, left));
    bar->setHomeBtn(button(55, 51, left));
    bar->setBooksBtn(button(107, 51, left));
    bar->setMarkBtn(button(609, 50, right));
    bar->setContentsBtn(button(660, 51, right));
    bar->setFontBtn(button(711, 51, right));
    auto titleBtn = button(170, 428, ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    titleBtn->titleLabel()->setFont(ui::Font::systemFont(12));
    bar->setTitleBtn(titleBtn);
    auto title = std::make_shared<ui::Label>(QRectF(170, 24, 428, 12));
    title->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    title->setFont(ui::Font::systemFont(11));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setBackgroundColor(Qt::transparent);
    bar->setTitle(title);
    // The closures take the bar as a plain pointer, so the title button's targets hold no share of
    // the bar they belong to.
    CvUINavigationBar *barRef = bar.get();
    titleBtn->addTarget([barRef](ui::Control &sender, ui::Event *) { barRef->touchDown(&sender); },
        ui::ControlEventTouchDown);
    titleBtn->addTarget([barRef](ui::Control &sender, ui::Event *) { barRef->touchUp(&sender); },
        ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside | ui::ControlEventTouchCancel);
    // A touch lifted inside the title button runs both touchUp and this switch, since both are
    // registered for that event. Lifted outside or cancelled, it runs touchUp alone and the books
    // bar stays where it is.
    titleBtn->addTarget(
        [this](ui::Control &, ui::Event *) { switchBooksBar(); }, ui::ControlEventTouchUpInside);
    bar->contentsBtn()->addTarget(
        [this](ui::Control &sender, ui::Event *) { popContents(&sender); }, ui::ControlEventTouchUpInside);
    bar->fontBtn()->addTarget(
        [this](ui::Control &sender, ui::Event *) { fontChanged(&sender); }, ui::ControlEventTouchUpInside);
    bar->markBtn()->addTarget(
        [this](ui::Control &, ui::Event *) { bookmark0(); }, ui::ControlEventTouchUpInside);
    root.addSubview(bar);
    // The root must know the bar before wireNavigationBar runs, because that method fetches it
    // from the root and returns without wiring when there is none.
    root.setNavigationBar(bar);
    bar->setHidden(true);
    wireNavigationBar();
}

// May run before or after the view is built: the board is kept first, and when the bar does not
// exist yet, buildBars wires it later from the kept value.
void CvUIDetailViewController::setStudyBoard(const std::shared_ptr<CvUIRidovezuzeController> &board)
{
    m_barsBoard = board;
    wireNavigationBar();
}

// Connects the home, books and root buttons to the current board. It runs again for a new board,
// so it clears those three buttons first; the title, contents, font and mark buttons keep the
// targets that buildBars gave them.
void CvUIDetailViewController::wireNavigationBar()
{
    CvUINavigationBar *bar = isViewLoaded() ? m_skUIView->fNavigationBar().get() : nullptr;
    if (!bar)
        return;
    const std::weak_ptr<CvUIRidovezuzeController> weak = m_barsBoard;
    bar->setStudyBoard(weak);
    const auto wire = [&weak](ui::Button *button, void (CvUIRidovezuzeController::*command)(ui::View *)) {
        // Without this a second wiring would add to the first, and one tap would run the command
        // on the old board as well as the new one.
        button->removeAllTargets();
        button->addTarget(
            [weak, command](ui::Control &sender, ui::Event *) {
                // The board is looked up at the moment of the tap. The button does not keep it
                // alive, and a tap after the board is gone does nothing.
                if (const auto shown = weak.lock())
                    (shown.get()->*command)(&sender);
            },
            ui::ControlEventTouchUpInside);
    };
    wire(bar->homeBtn(), &CvUIRidovezuzeController::onCloseBookView);
    wire(bar->booksBtn(), &CvUIRidovezuzeController::onZoomBookView);
    bar->rootBtn()->removeAllTargets();
    // Wired by hand because popupGuidance takes no sender and so does not fit the member pointer
    // type that wire expects.
    bar->rootBtn()->addTarget(
        [weak](ui::Control &, ui::Event *) {
            if (const auto shown = weak.lock())
                shown->popupGuidance();
        },
        ui::ControlEventTouchUpInside);
}

// The registration is keyed by this pane and its closure uses the pane directly, so it must be
// removed before the pane is destroyed.
void CvUIDetailViewController::observeBooksBar()
{
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kRefreshHomeWebView, nullptr, [this](const fnd::Notification &) { RefreshHomeWebView(); });
}

// ---- The books bar -------------------------------------------------------------------------------

void CvUIDetailViewController::refreshBooksForTopic(const QString &topicid, const QString &current)
{
    ui::ScrollView *scroll = view() ? m_skUIView->booksScrollView().get() : nullptr;
    if (!scroll)
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic = topicid.isEmpty() ? nullptr : tool->getTopicFromId(topicid);
    QStringList md5s;
    if (topic) {
        md5s = topic->booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        const QString main = topic->localbookmd5();
        if (!main.isEmpty() && !md5s.contains(main))
            md5s.prepend(main);
    }
    QList<std::shared_ptr<CvBook>> books;
    // Books that cannot be found are left out before positions and tags are given, so the row has
    // no gaps.
    for (const QString &md5 : md5s)
        if (const std::shared_ptr<CvBook> book = tool->getBookFromMd5(md5))
            books.append(book);

    // Walks a copy of the list, because removing a child changes the scroll view's own list during
    // the loop.
    for (const ui::ViewPtr &child : QList<ui::ViewPtr>(scroll->subviews()))
        child->removeFromSuperview();
    // Tags are handed out again from 1 on every rebuild, so entries kept from the last notebook
    // could open the wrong book.
    m_refBooksMap.clear();

    for (int i = 0; i < books.size(); ++i) {
        const std::shared_ptr<CvBook> &book = books.at(i);
        auto cover = std::make_shared<ui::Button>(
            ui::Button::ButtonType::Custom, QRectF(kStep * i + kCoverX, kCoverY, kCoverSide, kCoverSide));
        cover->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
        const bool isCurrent = !current.isEmpty() && isEqualToMd5(book->md5real(), current);
        shadow(*cover, isCurrent ? kCurrentShadowOpacity : kShadowOpacity,
            isCurrent ? kCurrentShadowRadius : kShadowRadius);
        // The cast in bookClick's argument holds because this target is attached to a Button made
        // just above; do not reuse the closure on another kind of control.
        cover->addTarget(
            [this](ui::Control &sender, ui::Event *) { bookClick(static_cast<ui::Button *>(&sender)); },
            ui::ControlEventTouchUpInside);
        const QImage picture = bookCover(book.get());
        if (!picture.isNull())
            cover->setImage(ui::Image(picture), ui::ControlStateNormal);
        // Tags run from 1: a tag of 0 is every view's.
        const int tag = i + 1;
        cover->setTag(tag);
        // The tag is the sole link from a tapped cover to its book, so view and map must get the
        // same number.
        m_refBooksMap.insert(tag, book);
        scroll->addSubview(cover);
    }
    const qreal n = books.size();
    auto plus = std::make_shared<ui::Button>(
        ui::Button::ButtonType::Custom, QRectF(kStep * n + kPlusX, 0, kPlusSide, kPlusSide));
    setSimpleImage(*plus, QStringLiteral("plus50"));
    plus->addTarget(
        [this](ui::Control &sender, ui::Event *) { addBookToTopic(static_cast<ui::Button *>(&sender)); },
        ui::ControlEventTouchUpInside);
    shadow(*plus, kShadowOpacity, kShadowRadius);
    scroll->addSubview(plus);
    // Three books put covers at 10, 60 and 110, the "+" at 155, and make the row 200 wide: one
    // slot for each book and one for the "+".
    scroll->setContentSize(QSizeF(kStep * n + kStep, kStep));
    // Has to follow the new content size, from which the row's position is worked out.
    centreBooksBar();
}

// The bar across the middle half of the pane, and its row of buttons centred in it when narrower.
void CvUIDetailViewController::centreBooksBar()
{
    ui::View *books = isViewLoaded() ? m_skUIView->booksView().get() : nullptr;
    ui::ScrollView *scroll = books ? m_skUIView->booksScrollView().get() : nullptr;
    if (!scroll)
        return;
    // The bar spans the middle half of the pane.
    const qreal w = m_skUIView->bounds().width();
    QRectF f = books->frame();
    // setX moves the left edge and keeps the right one, which changes the width; the width is
    // therefore set afterwards. A pane 768 wide gives a bar at 192, 384 wide. The vertical
    // position stays as switchBooksBar left it.
    f.setX(w / 4);
    f.setWidth(w / 2);
    books->setFrame(f);
    const qreal content = scroll->contentSize().width();
    const QRectF bar = books->bounds();
    // In a bar 384 wide, three books need 200, so the scroll view shrinks to 200 and sits at x 92.
    // Seven books need 400, so it fills the bar and the row scrolls.
    if (content >= bar.width())
        scroll->setFrame(bar);
    else
        scroll->setFrame(QRectF((bar.width() - content) / 2, 0, content, bar.height()));
}

void CvUIDetailViewController::switchBooksBar()
{
    ui::View *books = view() ? m_skUIView->booksView().get() : nullptr;
    if (!books)
        return;
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    const bool below = defaults.boolForKey(kBooksBarStatusKey);
    // The new frame has to be set between begin and commit for the move to be animated.
    ui::View::beginAnimations();
    QRectF f = books->frame();
    f.moveTop(below ? 0 : f.height());
    books->setFrame(f);
    ui::View::commitAnimations();
    // Stores the new state, so the next call moves the bar back and the next start of the pane
    // finds it here.
    defaults.setBool(!below, kBooksBarStatusKey);
}

void CvUIDetailViewController::bookClick(ui::Button *sender)
{
    // An unknown tag or a missing sender yields a null book, and nothing is posted.
    const std::shared_ptr<CvBook> book = sender ? m_refBooksMap.value(sender->tag()) : nullptr;
    if (!book)
        return;
    const std::shared_ptr<NoteSearchViewController> notebook = m_notebookPane.lock();
    const QString topicid = notebook ? notebook->currTopic() : QString();
    QVariantMap info;
    if (!topicid.isEmpty())
        info = { { QStringLiteral("topicid"), topicid }, { QStringLiteral("bookmd5"), book->md5real() } };
    // Posted even when there is no notebook pane or no open topic; receivers then find neither
    // "topicid" nor "bookmd5" in the info.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kChangeCurrentTopic, static_cast<const void *>(this), info);
}

// Without a notebook pane the topic id passed on is empty, and the list is still asked for.
void CvUIDetailViewController::addBookToTopic(ui::Button *sender)
{
    const std::shared_ptr<NoteSearchViewController> notebook = m_notebookPane.lock();
    popTopicList(sender, notebook ? notebook->currTopic() : QString(), 1);
}

// Rebuilds the bar for the notebook open in the notebook pane, marking the reader's current book.
// With no open notebook the bar keeps its present covers; with no reader or book, no cover is
// marked.
void CvUIDetailViewController::RefreshHomeWebView()
{
    const std::shared_ptr<NoteSearchViewController> notebook = m_notebookPane.lock();
    const QString topicid = notebook ? notebook->currTopic() : QString();
    if (topicid.isEmpty())
        return;
    const std::shared_ptr<CvBook> book = m_bookViewController ? m_bookViewController->currBook() : nullptr;
    refreshBooksForTopic(topicid, book ? book->md5real() : QString());
}
