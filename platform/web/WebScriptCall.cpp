#include "platform/web/WebScriptCall.h"

#include "base/Utf16Text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace ui {

bool WebScriptCall::isFunctionName(const QString &function)
{
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*$"));
    return name.match(function).hasMatch();
}

namespace {

// The JSON writer turns a lone surrogate into three replacement characters (one per byte of
// its invalid UTF-8); the page gets one, as it would from any UTF-16 decoder.
QJsonValue withoutLoneSurrogates(const QJsonValue &value)
{
    if (value.isString())
        return Utf16Text::withoutLoneSurrogates(value.toString());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(withoutLoneSurrogates(v));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(withoutLoneSurrogates(it.key()).toString(), withoutLoneSurrogates(it.value()));
        return out;
    }
    return value;
}

} // namespace

QString WebScriptCall::literal(const QJsonValue &value)
{
    // Wrapped in an array because QJsonDocument writes only arrays and objects; the brackets are
    // cut off again.
    QString text = QString::fromUtf8(
        QJsonDocument(QJsonArray { withoutLoneSurrogates(value) }).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    text.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

namespace {

QString argumentList(const QJsonArray &args)
{
    QStringList parts;
    for (const QJsonValue &v : args)
        parts.append(WebScriptCall::literal(v));
    return parts.join(QLatin1Char(','));
}

QString wrapped(const QString &function, const QJsonArray &args, const QString &after)
{
    if (!WebScriptCall::isFunctionName(function))
        return {};
    return QStringLiteral(
        "(function(){var r=%1(%2);%3"
        "return (r===undefined||r===null)?'':(typeof r==='string'?r:JSON.stringify(r));})()")
        .arg(function, argumentList(args), after);
}

} // namespace

QString WebScriptCall::script(const QString &function, const QJsonArray &args)
{
    return wrapped(function, args, QString());
}

QString WebScriptCall::setterScript(const QString &function, const QJsonArray &args, quint64 sequence)
{
    return wrapped(
        function, args, QStringLiteral("if(window.vellorance)window.vellorance.applied(%1);").arg(sequence));
}

} // namespace ui
