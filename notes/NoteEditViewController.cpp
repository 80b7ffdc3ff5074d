#include "notes/NoteEditViewController.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rtf/HtmlPlainText.h"
#include "platform/web/WebTypeAhead.h"
#include "platform/web/WebView.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStandardPaths>

const QString NoteEditViewController::kPageResource = QStringLiteral(":/CKEditor/editor.html");

namespace {
constexpr qreal kViewWidth = 650, kViewHeight = 850;
constexpr qreal kWideView = 600;
// What the page mirrors.
const QString kData = QStringLiteral("editorData");
const QString kDirty = QStringLiteral("editorDirty");
const QString kSize = QStringLiteral("editorSize");
const QString kMathSize = QStringLiteral("editorMathSize");

const QRegularExpression &lineBreakTag()
{
    static const QRegularExpression re(
        QStringLiteral("<\\s*br\\s*\\/?\\s*>"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString hexColour(const RgbaColor &c)
{
    const QColor q = toQColor(c);
    return QStringLiteral("#%1%2%3")
        .arg(int(q.redF() * 255), 2, 16, QLatin1Char('0'))
        .arg(int(q.greenF() * 255), 2, 16, QLatin1Char('0'))
        .arg(int(q.blueF() * 255), 2, 16, QLatin1Char('0'));
}

QString pageHtml()
{
    QFile file(NoteEditViewController::kPageResource);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

NoteEditViewController::NoteEditViewController()
    // Keys typed while the page starts (it takes seconds the first time) wait for its editor;
    // held from the start, so keys typed right after the click that made the editor count too.
    : m_typeAhead(std::make_unique<ui::WebTypeAhead>())
{
}

NoteEditViewController::~NoteEditViewController()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    if (m_webEditor)
        m_webEditor->setDelegate(nullptr);
    // Keyboard focus goes back to the window.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kResetFirstResponderNS, static_cast<const void *>(this));
}

void NoteEditViewController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, kViewWidth, kViewHeight));
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_webEditor = std::make_shared<ui::WebView>(root->bounds());
    m_webEditor->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_webEditor->setDelegate(this);
    m_typeAhead->setTarget(m_webEditor->widget());
    m_webEditor->declareMessage(
        QStringLiteral("editorReady"), {}, [this](const QJsonArray &) { editorReady(); });
    root->addSubview(m_webEditor);
    setView(root);
}

void NoteEditViewController::viewDidLoad()
{
    m_contentsLoaded = false;
    const QString page = pageHtml();
    if (page.isEmpty())
        return; // defensive: the page is built in; without it the owner keeps its own text
    // The page is a string of ours: its base names a folder of its own, and its scripts come from
    // the assets path of the corvane scheme.
    const QString base = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("CKEditor/editor.html"));
    m_webEditor->loadHtmlString(page, base);
}

int NoteEditViewController::editorHeight() const
{
    const QRectF f = m_webEditor ? m_webEditor->frame() : QRectF();
    return int(f.height() + (f.width() > kWideView ? -60 : -80));
}

void NoteEditViewController::webViewDidFinishLoad(ui::WebView *)
{
    m_contentsLoaded = true;
    m_webEditor->call(QStringLiteral("vlEditor.load"),
        { editorContent(m_editText), editorHeight(), hexColour(InterfaceTheme::defaultNotebookColor()),
            hexColour(InterfaceTheme::defaultTextColor()) });
}

void NoteEditViewController::editorReady()
{
    if (m_editorReady || !m_webEditor)
        return;
    m_editorReady = true;
    setFocus();
    m_typeAhead->release([this](const QString &text, std::function<void()> applied) {
        m_webEditor->call(QStringLiteral("vlEditor.type"), { text },
            [applied = std::move(applied)](const QString &) { applied(); });
    });
}

bool NoteEditViewController::isReady() const
{
    return m_editorReady && m_typeAhead && !m_typeAhead->isHolding();
}

QString NoteEditViewController::heldText() const
{
    return m_typeAhead ? m_typeAhead->held() : QString();
}

void NoteEditViewController::viewWillLayoutSubviews()
{
    if (!m_contentsLoaded || !m_webEditor)
        return;
    const QRectF f = m_webEditor->frame();
    m_webEditor->call(
        QStringLiteral("vlEditor.resize"), { int(f.height() + (f.width() > kWideView ? -20 : -40)) });
}

void NoteEditViewController::setFocus()
{
    if (!m_contentsLoaded || !m_webEditor)
        return;
    // Outside a window (a test's editor) the widget takes the focus itself.
    if (!m_webEditor->becomeFirstResponder() && m_webEditor->widget())
        m_webEditor->widget()->setFocus(Qt::OtherFocusReason);
    m_webEditor->call(QStringLiteral("vlEditor.focus"));
}

bool NoteEditViewController::pageReady() const
{
    return m_contentsLoaded && m_webEditor && m_webEditor->mirrorValue(kData).isString();
}

QString NoteEditViewController::currentData() const
{
    QString data;
    if (pageReady())
        data = m_webEditor->mirrorValue(kData).toString();
    else if (testHtmlPlain(m_editText))
        data = editorContent(m_editText); // plain text already, its "<br/>" tags line ends
    else
        data = m_editText; // before the editor reported, the stored text stands for the content
    // Keys typed before the editor could take them are part of the comment already.
    const QString held = heldText();
    if (!held.isEmpty())
        data += editorContent(held);
    return data;
}

QString NoteEditViewController::editText()
{
    const QString data = currentData();
    const QString text = testHtmlPlain(data) ? processPlainText(data) : data;
    if (pageReady() || heldText().isEmpty())
        m_editText = text;
    return text;
}

std::optional<QString> NoteEditViewController::htmlPlainText()
{
    const QString data = currentData();
    if (testHtmlPlain(data))
        return std::nullopt;
    return processPlainText(data);
}

bool NoteEditViewController::dirty()
{
    if (!heldText().isEmpty())
        return true;
    if (!pageReady())
        return false;
    const QJsonValue value = m_webEditor->mirrorValue(kDirty);
    return value.isBool() ? value.toBool() : value.toInt() != 0;
}

QSizeF NoteEditViewController::htmlSize()
{
    if (!pageReady())
        return {};
    const QJsonArray size
        = m_webEditor->mirrorValue(hasMathSpan(currentData()) ? kMathSize : kSize).toArray();
    const float w = float(size.at(0).toDouble()), h = float(size.at(1).toDouble());
    return QSizeF(w, h + 40 + h / 30);
}

QString NoteEditViewController::processPlainText(const QString &html)
{
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    QString text = html;
    // The editor writes a newline between block elements; as HTML whitespace it would read as a
    // space at the ends of the text.
    static const QRegularExpression blockGap(QStringLiteral(">[ \\t]*\\n\\s*<"));
    static const QRegularExpression outerGaps(QStringLiteral("^\\s*\\n|\\n\\s*$"));
    text.replace(blockGap, QStringLiteral("><"));
    text.remove(outerGaps);
    text.replace(QRegularExpression(QStringLiteral("<\\s*br\\s*\\/\\s*>"), ci), QStringLiteral("<br></br>"));
    text.replace(QRegularExpression(QStringLiteral("<\\s*\\/?p\\s*\\/\\s*>"), ci), QStringLiteral("<p></p>"));
    text.replace(QRegularExpression(QStringLiteral("<\\s*ol\\s*>"), ci), QStringLiteral("<br></br><ol>"));
    text.replace(QRegularExpression(QStringLiteral("<\\s*ul\\s*>"), ci), QStringLiteral("<br></br><ul>"));
    return HtmlPlainText::fromHtml(text);
}

bool NoteEditViewController::testHtmlPlain(const QString &text)
{
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    QString rest = text;
    rest.remove(lineBreakTag());
    rest.remove(QRegularExpression(QStringLiteral("<\\s*\\/?p\\s*\\/?\\s*>"), ci));
    static const QRegularExpression anyTag(QStringLiteral("<[^>]*>"));
    return !anyTag.match(rest).hasMatch();
}

QString NoteEditViewController::editorContent(const QString &text)
{
    QString out = text;
    if (!testHtmlPlain(text)) {
        out.remove(QLatin1Char('\r'));
        out.remove(QLatin1Char('\n'));
        return out;
    }
    out.replace(lineBreakTag(), QStringLiteral("\n"));
    out.remove(QLatin1Char('\r'));
    // HTML collapses runs of spaces: each space after a space or at a line's start is kept as a
    // non-breaking one, which reads back as a space.
    QString escaped;
    escaped.reserve(out.size() + out.size() / 4);
    QChar previous = QLatin1Char('\n');
    for (const QChar ch : std::as_const(out)) {
        if (ch == QLatin1Char(' ') && (previous == QLatin1Char(' ') || previous == QLatin1Char('\n')))
            escaped += QStringLiteral("&nbsp;");
        else if (ch == QLatin1Char('\n'))
            escaped += QStringLiteral("<br/>");
        else if (ch == QLatin1Char('<'))
            escaped += QStringLiteral("&lt;");
        else if (ch == QLatin1Char('>'))
            escaped += QStringLiteral("&gt;");
        else if (ch == QLatin1Char('&'))
            escaped += QStringLiteral("&amp;");
        else if (ch == QLatin1Char('"'))
            escaped += QStringLiteral("&quot;");
        else
            escaped += ch;
        previous = ch;
    }
    return escaped;
}

bool NoteEditViewController::hasMathSpan(const QString &html)
{
    // The alternation is grouped: the class value in either quotes, inside one span tag.
    static const QRegularExpression math(
        QStringLiteral("<\\s*span\\s+class\\s*=\\s*(\"math-tex\"|'math-tex')\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    return math.match(html).hasMatch();
}
