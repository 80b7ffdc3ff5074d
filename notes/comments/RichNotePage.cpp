#include "notes/comments/RichNotePage.h"

#include "base/InterfaceTheme.h"
#include "model/ResolveNoteHtmlMedia.h"
#include "platform/web/CorvaneSchemeHandler.h"
#include "platform/xml/HtmlCleaner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

const QString RichNotePage::kTemplateResource = QStringLiteral(":/richnote-template.html");
const QString RichNotePage::kPageFileName = QStringLiteral("richnote.html");

QString RichNotePage::formulaScriptUrl()
{
    return QLatin1Char('/') + ui::CorvaneSchemeHandler::assetsSegment()
        + QStringLiteral("/MathJax/MathJax.js");
}

QString RichNotePage::formulaConfigUrl()
{
    return QLatin1Char('/') + ui::CorvaneSchemeHandler::assetsSegment()
        + QStringLiteral("/vellorance/richnote-mathjax.js");
}

QString RichNotePage::formulaScriptTag()
{
    return QStringLiteral("<script type=\"text/javascript\" src=\"%1?config=TeX-AMS_HTML\"></script>")
        .arg(formulaScriptUrl());
}

bool RichNotePage::hasFormula(const QString &html)
{
    // The alternation is grouped: ungrouped, "'math-tex'\s*>" alone would match any text.
    static const QRegularExpression formula(
        QStringLiteral("<\\s*span\\s+class\\s*=\\s*(\"math-tex\"|'math-tex')\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    return formula.match(html).hasMatch();
}

QString RichNotePage::colorText(const RgbaColor &color)
{
    return QLatin1Char('#') + color.hexText();
}

QString RichNotePage::fill(
    const QString &templatePath, const QSizeF &viewSize, const QString &noteHtml, const RgbaColor &textColor)
{
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString templ = QString::fromUtf8(file.readAll());
    // One multi-argument arg(): a single pass, so nothing inside the values is taken for a
    // placeholder.
    return templ.arg(QString::number(qint64(viewSize.width())), QString::number(qint64(viewSize.height())),
        hasFormula(noteHtml) ? formulaScriptTag() : QString(), colorText(textColor), noteHtml);
}

QString RichNotePage::build(const QString &html, const QVariantList &mediaList, const QString &resourceFolder,
    const QSizeF &viewSize, const QString &templatePath, const std::optional<RgbaColor> &textColor)
{
    QString resolved = html;
    // Media first: the cleaner would drop the media elements the resolution turns into pictures.
    if (!resourceFolder.isEmpty()) {
        QDir().mkpath(resourceFolder);
        ResolveNoteHtmlMedia(mediaList, resolved, resourceFolder);
    }
    const QString cleaned = ui::HtmlCleaner::clean(resolved);
    return fill(templatePath, viewSize, cleaned, textColor.value_or(InterfaceTheme::defaultTextColor()));
}

ui::WebRestriction RichNotePage::restriction(const QString &page)
{
    ui::WebRestriction r;
    // The cleaned note holds no script element, so the tag in the page is the one fill() placed.
    if (page.contains(formulaScriptTag())) {
        r.scripts = ui::WebRestriction::Scripts::Bundled;
        // The configuration sets window.MathJax, which MathJax reads as it starts.
        r.bundledScripts
            = { formulaConfigUrl(), formulaScriptUrl() + QStringLiteral("?config=TeX-AMS_HTML") };
        // MathJax loads its configuration, input and output parts by inserting scripts.
        r.scriptLoads = ui::WebRestriction::ScriptLoads::Allowed;
    }
    return r;
}

QString RichNotePage::baseFile(const QString &resourceFolder)
{
    // No folder: the page is served alone, never from the working folder.
    if (resourceFolder.isEmpty())
        return {};
    return QDir(resourceFolder).absoluteFilePath(kPageFileName);
}

ui::WebRenderRequest RichNotePage::renderRequest(
    const QString &page, const QString &resourceFolder, const QSizeF &size)
{
    ui::WebRenderRequest request;
    request.html = page;
    request.baseFile = baseFile(resourceFolder);
    request.restriction = restriction(page);
    request.size = size;
    request.formulas = request.restriction->scripts == ui::WebRestriction::Scripts::Bundled;
    return request;
}
