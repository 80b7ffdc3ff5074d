#pragma once
// Fonts by touch-interface name ("HelveticaNeue-Bold", "Avenir Next") with the platform's
// installed families behind them. Sizes are points of the view tree (QFont point sizes).
// Thread contract: main thread or any thread after QGuiApplication exists (font database reads).
#include <QFont>
#include <QString>
#include <optional>

namespace ui {

class Font
{
public:
    // The installed font that the name denotes, or nothing when no such family is installed.
    // A name is a family ("Helvetica Neue") or a PostScript-style name: CamelCase family words
    // and an optional "-Bold", "-Italic", "-BoldItalic", "-Light", "-Medium" style suffix.
    static std::optional<QFont> fontWithName(const QString &name, qreal size);
    // fontWithName, else the system font of that size: the rule every label uses. "Helvetica" and
    // "Georgia", not installed on Linux, become "DejaVu Sans" and "DejaVu Serif" (Debian's
    // fonts-dejavu-core, which Qt's font configuration brings).
    static QFont fontWithNameOrSystem(const QString &name, qreal size);
    static QFont systemFont(qreal size);
    static QFont boldSystemFont(qreal size);
    // The name a font answers as `fontName` (its family).
    static QString fontName(const QFont &font) { return font.family(); }
    static QFont withSize(const QFont &font, qreal size);
};

} // namespace ui
