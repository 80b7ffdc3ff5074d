// Every text of the interface is set in a face that draws Latin letters. A font asked for without a
// family lets fontconfig answer with any installed face; with Debian's TeX fonts installed
// (fonts-lyx, which python3-matplotlib brings) that was a maths face, and a book's title showed as
// symbols. Texts name a family or take the system font through ui::Font.
#include "platform/uikit/Font.h"
#include "support/SourceScan.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// What a person reads in a font on this machine: the family it resolves to, and the Latin letters
// that family has no glyph for. A text face is one fontconfig files under Latin and not as symbols:
// the maths faces map the letters' code points to symbols, so their glyph coverage alone proves
// nothing.
struct Resolved
{
    QString family;
    bool textFace = false;
    QString missing;
    bool drawsLatin() const { return textFace && missing.isEmpty(); }
    std::string describe() const
    {
        return QStringLiteral("\"%1\"%2%3")
            .arg(family, textFace ? QString() : QStringLiteral(" (not a text face)"),
                missing.isEmpty() ? QString() : QStringLiteral(" without glyphs for ") + missing)
            .toStdString();
    }
};

Resolved resolve(const QFont &font)
{
    Resolved r;
    r.family = QFontInfo(font).family();
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(r.family);
    r.textFace = systems.contains(QFontDatabase::Latin) && !systems.contains(QFontDatabase::Symbol);
    const QRawFont raw = QRawFont::fromFont(font);
    for (char16_t c = u'A'; c <= u'z'; ++c) {
        const QChar letter(c);
        if (letter.isLetter() && (!raw.isValid() || !raw.supportsCharacter(letter)))
            r.missing += letter;
    }
    return r;
}

// The faces the interface names ("Helvetica", "Georgia-Italic", ...), in literals handed to ui::Font or
// kept in the constants it is handed ("kFace = QStringLiteral(...)").
QSet<QString> facesTheCodeNames()
{
    const QString lit = vltest::literalPattern();
    const QList<QRegularExpression> forms {
        QRegularExpression(
            QStringLiteral(R"re(fontWithName(?:OrSystem)?\(\s*(?:QStringLiteral\(|QLatin1String\()?)re")
            + lit),
        QRegularExpression(
            QStringLiteral(R"re(\bk\w*Face\s*=\s*(?:QStringLiteral\(|QLatin1String\()?)re") + lit),
        QRegularExpression(QStringLiteral(R"re(\w*FontName\s*=\s*)re") + lit),
    };
    QSet<QString> faces;
    for (const QString &face : vltest::scanLiterals(vltest::projectSources(VL_SOURCE_DIR), forms).keys())
        faces.insert(face);
    return faces;
}

} // namespace

TEST(InterfaceFonts, TheMachineHasTheMathsFacesAnEmptyFamilyFell)
{
    // The faults these tests guard against show only where a maths face is installed.
    QStringList symbolOnly;
    for (const QString &family : QFontDatabase::families()) {
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        if (systems == QList<QFontDatabase::WritingSystem> { QFontDatabase::Symbol })
            symbolOnly << family;
    }
    ASSERT_TRUE(symbolOnly.contains(QStringLiteral("cmex10")))
        << "fonts-lyx is not installed (scripts/install-deps installs it); symbol faces: "
        << symbolOnly.join(", ").toStdString();
    EXPECT_FALSE(resolve(QFont(QStringLiteral("cmex10"), 12)).drawsLatin())
        << "the check tells a maths face from a text face";
}

TEST(InterfaceFonts, EveryFaceTheInterfaceAsksForDrawsLatinLetters)
{
    struct Case
    {
        std::string why;
        QFont font;
    };
    std::vector<Case> cases;
    for (const qreal size : { 9.0, 11.0, 12.0, 14.0, 16.0, 17.0, 18.0, 24.0, 48.0 }) {
        cases.push_back({ "system font " + std::to_string(int(size)), ui::Font::systemFont(size) });
        cases.push_back({ "bold system font " + std::to_string(int(size)), ui::Font::boldSystemFont(size) });
    }
    const QSet<QString> faces = facesTheCodeNames();
    // The scan must work: the faces of the book board and the card title are among what it finds.
    ASSERT_TRUE(faces.contains(QStringLiteral("HelveticaNeue-Light"))) << "the source scan finds no faces";
    ASSERT_TRUE(faces.contains(QStringLiteral("Georgia")));
    for (const QString &face : faces)
        cases.push_back({ "named face " + face.toStdString(), ui::Font::fontWithNameOrSystem(face, 16) });
    // Faces the user picks for note titles and excerpts in the settings, by their names.
    for (const char *face : { "Helvetica", "Georgia", "Times New Roman", "Courier", "Menlo-Regular",
             "Avenir Next", "Noteworthy-Bold", "MarkerFelt-Wide", "Gill Sans", "" })
        cases.push_back({ std::string("picked face \"") + face + "\"",
            ui::Font::fontWithNameOrSystem(QString::fromLatin1(face), 14) });
    // A font scaled to another size keeps its face.
    cases.push_back({ "system font resized", ui::Font::withSize(ui::Font::systemFont(12), 30) });

    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const Resolved r = resolve(c.font);
        EXPECT_TRUE(r.drawsLatin()) << "resolves to " << r.describe();
    }
}

TEST(InterfaceFonts, NoTextAsksForAFontWithoutAFamily)
{
    // An empty family, or a font made from nothing but a size, leaves the face to fontconfig.
    static const QRegularExpression kEmptyFamily(QStringLiteral(
        R"re(QFont\(\s*(?:QString\(\)|""|QStringLiteral\(""\)|QLatin1String\(""\)|\{\})\s*[,)]|setFamil(?:y|ies)\(\s*(?:QString\(\)|""|\{\})\s*\))re"));
    QStringList found;
    for (const vltest::SourceFile &file : vltest::projectSources(VL_SOURCE_DIR)) {
        for (auto m = kEmptyFamily.globalMatch(file.text); m.hasNext();) {
            const auto match = m.next();
            const int line = int(file.text.left(match.capturedStart()).count(u'\n')) + 1;
            found << QStringLiteral("%1:%2: %3").arg(file.path).arg(line).arg(match.captured());
        }
    }
    EXPECT_TRUE(found.isEmpty()) << "fonts without a family:\n  " << found.join("\n  ").toStdString();
}
