#include "platform/web/WebRestriction.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace ui {

namespace {

QByteArray escapedAttribute(const QString &value)
{
    return value.toHtmlEscaped().toUtf8();
}

// Where the root element of an XML page starts, or -1 when the prolog does not end.
qsizetype skipXmlProlog(const QString &text)
{
    qsizetype i = text.startsWith(QLatin1String("\xEF\xBB\xBF")) ? 3 : 0; // a UTF-8 byte order mark
    const qsizetype n = text.size();
    for (;;) {
        while (i < n && text.at(i).isSpace())
            ++i;
        qsizetype end = -1;
        if (text.mid(i, 4) == QLatin1String("<!--")) {
            end = text.indexOf(QLatin1String("-->"), i + 4);
            if (end >= 0)
                end += 3;
        } else if (text.mid(i, 2) == QLatin1String("<?")) {
            end = text.indexOf(QLatin1String("?>"), i + 2);
            if (end >= 0)
                end += 2;
        } else if (text.mid(i, 9).compare(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive) == 0) {
            qsizetype close = text.indexOf(QLatin1Char('>'), i);
            const qsizetype subset = text.indexOf(QLatin1Char('['), i);
            if (subset >= 0 && close >= 0 && subset < close) {
                const qsizetype subsetEnd = text.indexOf(QLatin1Char(']'), subset);
                close = subsetEnd < 0 ? -1 : text.indexOf(QLatin1Char('>'), subsetEnd);
            }
            end = close < 0 ? -1 : close + 1;
        } else {
            return i;
        }
        if (end < 0)
            return -1;
        i = end;
    }
}

} // namespace

QString WebRestriction::newNonce()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString nonce;
    for (quint32 w : words)
        nonce += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return nonce;
}

QString WebRestriction::policy(const QString &nonce) const
{
    QString scriptSource = QStringLiteral("'none'");
    if (scripts == Scripts::Bundled) {
        scriptSource = QStringLiteral("'nonce-%1'").arg(nonce);
        if (eval == Eval::Allowed)
            scriptSource += QStringLiteral(" 'unsafe-eval'");
        if (scriptLoads == ScriptLoads::Allowed)
            scriptSource += QStringLiteral(" 'strict-dynamic'");
    }
    QString pictures = QStringLiteral("'self'");
    if (remotePictures == RemotePictures::Allowed)
        pictures += QStringLiteral(" http: https:");
    // 'self' is the page's own site: its token's host on the corvane scheme.
    return QStringLiteral("default-src 'self'; script-src %1; object-src 'none'; img-src %2; "
                          "style-src 'self' 'unsafe-inline'; connect-src 'self'; frame-src 'none'; "
                          "worker-src 'none'; base-uri 'none'; form-action 'none'")
        .arg(scriptSource, pictures);
}

QByteArray WebRestriction::preparedPage(const QByteArray &page, const QString &nonce, bool xml) const
{
    QByteArray tags = "<meta http-equiv=\"Content-Security-Policy\" content=\""
        + escapedAttribute(policy(nonce)) + "\"/>";
    if (scripts == Scripts::Bundled) {
        for (const QString &src : bundledScripts)
            tags += "<script nonce=\"" + escapedAttribute(nonce) + "\" src=\"" + escapedAttribute(src)
                + "\"></script>";
    }
    // The syntax looked for is ASCII: read as Latin-1, every character is one byte of the page,
    // whatever its encoding, so positions are byte positions and no byte is rewritten.
    const QString text = QString::fromLatin1(page);
    qsizetype at = 0;
    QByteArray insert = tags;
    if (!xml) {
        // The parser puts a meta met before <html> into the head it opens; nothing of the page
        // can come before it but the doctype.
        static const QRegularExpression doctype(
            QStringLiteral("^(\\x{EF}\\x{BB}\\x{BF})?\\s*(<!doctype[^>]*>)?"),
            QRegularExpression::CaseInsensitiveOption);
        at = doctype.match(text).capturedEnd();
    } else {
        // Before the root element XML holds only its declaration, comments, processing
        // instructions and the doctype, none of which runs; they are skipped as such (a comment
        // may hold anything that looks like a tag). The policy counts only inside the head: first
        // in the page's own head when that comes first, else in a head of its own.
        at = skipXmlProlog(text);
        static const QRegularExpression root(
            QStringLiteral("<html\\b[^>]*>\\s*(<head\\b[^>]*>)?"), QRegularExpression::CaseInsensitiveOption);
        if (at < 0)
            return tags + page; // not a well-formed page: the engine shows an error, nothing runs
        const QRegularExpressionMatch m = root.match(
            text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            return tags + page; // not a well-formed page: the engine shows an error, nothing runs
        at = m.capturedEnd();
        if (m.capturedLength(1) == 0)
            insert = "<head>" + tags + "</head>";
        else if (m.captured(1).endsWith(QLatin1String("/>")))
            return tags + page; // an empty <head/> holds nothing: refused the same way
    }
    return page.left(at) + insert + page.mid(at);
}

} // namespace ui
