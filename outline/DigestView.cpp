#include "outline/DigestView.h"

#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "outline/DigestViewNeighbor.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Touch.h"
#include "platform/web/WebRestriction.h"
#include "platform/web/WebSetup.h"
#include "platform/web/WebView.h"
#include "platform/xml/HtmlCleaner.h"

#include <QFile>
#include <QTemporaryDir>

const QString DigestView::kLastTitleFirstKey = QStringLiteral("corvane_lasttitlefirst");

namespace {
const QString kPageFileName = QStringLiteral("card.html");

DigestView::TextCommentHandler &textCommentHandler()
{
    static DigestView::TextCommentHandler handler; // main thread only
    return handler;
}

DigestView::TitleEditHandler &titleEditHandler()
{
    static DigestView::TitleEditHandler handler; // main thread only
    return handler;
}

QString noteId(const std::shared_ptr<CvBookNote> &note)
{
    return note ? note->noteid() : QString();
}

// "#RRGGBB" of a theme colour.
QString cssColour(const RgbaColor &c)
{
    auto channel = [](double v) { return qBound(0, int(v * 255), 255); };
    return QStringLiteral("#%1%2%3")
        .arg(channel(c.red), 2, 16, QLatin1Char('0'))
        .arg(channel(c.green), 2, 16, QLatin1Char('0'))
        .arg(channel(c.blue), 2, 16, QLatin1Char('0'));
}

void changeInOneStep(const CvBookNote &note, const std::function<void()> &change)
{
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), note.noteid() }, { QStringLiteral("topicid"), note.topicid() } });
    change();
    edit.commit();
}
} // namespace

DigestView::DigestView(const QRectF &frame, bool miniMode)
    : ui::View(frame)
    , m_miniMode(miniMode)
{
    if (ui::WebSetup::isPrepared()) {
        m_webView = std::make_shared<ui::WebView>(bounds());
        m_webView->setDelegate(this);
        m_webView->setGroundColor(Qt::transparent);
        m_webView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        addSubview(m_webView);
    } else {
        m_label = std::make_shared<ui::Label>();
        m_label->setFont(ui::Font::systemFont(m_style.fontSize));
        m_label->setNumberOfLines(0);
        m_label->setBackgroundColor(Qt::transparent);
        addSubview(m_label);
    }
    // Seen before the page: a click near an edge pages instead of reaching the note.
    m_edgeTap
        = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer &g) { handleEdgeTap(g); });
    m_edgeTap->setDelegate(this);
    addGestureRecognizer(m_edgeTap);
    layoutSubviews();
}

DigestView::~DigestView()
{
    if (m_edgeTap)
        m_edgeTap->setDelegate(nullptr);
    if (m_webView)
        m_webView->setDelegate(nullptr);
}

QString DigestView::cardPage(const CvBookNote &note, const QString &folder)
{
    const QString body = ui::HtmlCleaner::clean(note.generateHtml(folder));
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                          "html, body { margin: 0; background: transparent; }"
                          "body { color: %1; font-family: sans-serif; font-size: 15px; line-height: 1.4;"
                          " padding: %2px; word-wrap: break-word; }"
                          "img { max-width: 100%; }"
                          "</style></head><body>%3</body></html>")
        .arg(cssColour(InterfaceTheme::defaultTextColor()), QString::number(DigestViewStyle().padding), body);
}

QString DigestView::folder()
{
    if (!m_folder) {
        const QString base = fnd::StandardFolders::temporaryFolder();
        if (base.isEmpty())
            return {};
        m_folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/card-XXXXXX"));
        if (!m_folder->isValid()) {
            m_folder.reset();
            return {};
        }
        QFile::setPermissions(m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return m_folder->path();
}

void DigestView::refresh()
{
    ++m_renderCount;
    const std::shared_ptr<CvBookNote> note = firstNote();
    if (!m_webView) {
        renderLabel(note);
        return;
    }
    // Without a private folder the note's pictures have nowhere to go: the card stays empty
    // rather than writing them into a shared place.
    const QString dir = note ? folder() : QString();
    m_pageHtml = note && !dir.isEmpty() ? cardPage(*note, dir) : QString();
    ui::WebRestriction scriptsOff;
    scriptsOff.scripts = ui::WebRestriction::Scripts::Off;
    m_webView->loadRestrictedHtml(
        m_pageHtml, dir.isEmpty() ? QString() : dir + QLatin1Char('/') + kPageFileName, scriptsOff);
}

void DigestView::renderLabel(const std::shared_ptr<CvBookNote> &note)
{
    QString text;
    if (note) {
        text = note->notetitle().trimmed();
        if (text.isEmpty())
            text = note->highlight_text().trimmed();
    }
    m_label->setText(text);
    setNeedsLayout();
}

ui::ScrollView *DigestView::innerScrollView() const
{
    return m_webView ? m_webView->innerScrollView() : nullptr;
}

void DigestView::layoutSubviews()
{
    if (!m_label)
        return;
    const QRectF b = bounds().adjusted(m_style.padding, m_style.padding, -m_style.padding, -m_style.padding);
    const qreal height = qMin(b.height(), m_label->sizeThatFits(QSizeF(b.width(), 0)).height());
    m_label->setFrame(QRectF(b.x(), b.y(), qMax<qreal>(0, b.width()), qMax<qreal>(0, height)));
}

bool DigestView::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer *recognizer, ui::Touch *touch)
{
    if (recognizer != m_edgeTap.get())
        return true;
    const qreal x = touch->locationInView(this).x();
    return m_neighbor && (x < kPagingEdge || x > bounds().width() - kPagingEdge);
}

void DigestView::handleEdgeTap(ui::GestureRecognizer &recognizer)
{
    if (recognizer.state() != ui::GestureRecognizer::State::Ended || !m_neighbor)
        return;
    if (recognizer.locationInView(this).x() < kPagingEdge)
        m_neighbor->prevPage();
    else
        m_neighbor->nextPage();
}

bool DigestView::webViewShouldStartLoad(ui::WebView *, const QUrl &, ui::WebNavigationType type)
{
    return type == ui::WebNavigationType::Other;
}

void DigestView::editOver()
{
    m_writing = false;
}

void DigestView::addText(ui::View *)
{
    if (textCommentHandler())
        textCommentHandler()(firstNote(), -1);
}

void DigestView::openTextNoteEditor(const QVariantMap &subNote)
{
    const auto note = subNote.value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>();
    const int index = subNote.value(QStringLiteral("index")).toInt();
    if (textCommentHandler())
        textCommentHandler()(note, index);
}

void DigestView::editNoteTitle(const std::shared_ptr<CvBookNote> &note)
{
    if (!note || !titleEditHandler())
        return;
    m_writing = true;
    titleEditHandler()(*this, note, titleRect(), false);
}

QRectF DigestView::titleRect() const
{
    return QRectF(m_style.padding, m_style.padding, qMax<qreal>(0, bounds().width() - 2 * m_style.padding),
        m_style.titleHeight);
}

void DigestView::addAudio(ui::View *)
{
    CallTrace::record(QStringLiteral("DigestView::addAudio:"), { { "noteid", noteId(firstNote()) } });
}

void DigestView::addImage(ui::View *)
{
    CallTrace::record(QStringLiteral("DigestView::addImage:"), { { "noteid", noteId(firstNote()) } });
}

void DigestView::addPaint(ui::View *)
{
    CallTrace::record(QStringLiteral("DigestView::addPaint:"), { { "noteid", noteId(firstNote()) } });
}

void DigestView::setNoteTitle(const QString &text, const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    const QString old = note->notetitle();
    if (text == old || (text.isEmpty() && old.isEmpty()))
        return;
    QString title = text;
    title.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QString());
    title = title.trimmed().left(kMaxTitleLength);
    const bool firstTitle = old.isEmpty() && !title.isEmpty() && note->notes().isEmpty();
    changeInOneStep(*note, [&] {
        note->setNotetitle(title.isEmpty() ? QString() : title);
        note->setNote_date(fnd::Clock::now());
        if (note->qaPartCount() > 1)
            CvModelTool::sharedInstance()->checkStudyOfNote(note->noteid(), note->topicid());
    });
    if (firstTitle)
        fnd::UserDefaults::standardUserDefaults().setBool(true, kLastTitleFirstKey);
    refresh();
}

void DigestView::setNoteHighlight(const QString &text, const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    const QString old = note->highlight_text();
    if (text == old || (text.isEmpty() && old.isEmpty()))
        return;
    changeInOneStep(*note, [&] {
        if (!text.isEmpty())
            note->setHighlight_text(text);
        note->setNote_date(fnd::Clock::now());
    });
    refresh();
}

void DigestView::setTextCommentHandler(TextCommentHandler handler)
{
    textCommentHandler() = std::move(handler);
}

void DigestView::setTitleEditHandler(TitleEditHandler handler)
{
    titleEditHandler() = std::move(handler);
}
