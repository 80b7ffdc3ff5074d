/*
 * Picks the pattern for the requested form and returns the id captured by its first match. The
 * patterns are built once and reused.
 */
#include "model/NoteLinkUrl.h"

#include <QRegularExpression>

QString NoteLinkUrl::noteId(Form form, const QString &text)
{
    static const QRegularExpression note(QStringLiteral("\\brevuvivudivud://note/([a-zA-Z0-9\\-]+)\\b"));
    static const QRegularExpression copy(QStringLiteral("\\brevuvivudivud://notecopy/([a-zA-Z0-9\\-]+)\\b"));
    static const QRegularExpression cut(QStringLiteral("\\brevuvivudivud://notecut/([a-zA-Z0-9\\-]+)\\b"));
    const QRegularExpression &pattern = form == Form::Note ? note : form == Form::Copy ? copy : cut;
    // The closing word boundary drops a trailing hyphen: "ab-" before a space yields "ab".
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}
