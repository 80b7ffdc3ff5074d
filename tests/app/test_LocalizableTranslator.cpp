// Every string key the code can look up has an English text: a key without one would show itself
// ("CopyHighlight") where a person expects words.
#include "EveryNoteMenuItem.h"
#include "app/LocalizableTranslator.h"
#include "base/InterfaceTheme.h"
#include "support/SourceScan.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Where the code writes a key down. A key kept in a table or handed on to an alert is marked
// where it is written with QT_TRANSLATE_NOOP("Localizable", ...), so every key has a form here.
QList<QRegularExpression> keyForms()
{
    const QString lit = vltest::literalPattern();
    return {
        // QCoreApplication::translate("Localizable", "Key") and the context constant.
        QRegularExpression(
            QStringLiteral(R"re(translate\(\s*(?:"Localizable"|LocalizableTranslator::kContext)\s*,\s*)re")
            + lit),
        // The files' own helper: localized("Key"), localized(QStringLiteral("Key")).
        QRegularExpression(QStringLiteral(R"re(\blocalized\(\s*(?:QStringLiteral\(\s*)?)re") + lit),
        // Keys in tables, handed to alerts, HUDs and menus.
        QRegularExpression(QStringLiteral(R"re(QT_TRANSLATE_NOOP\(\s*"Localizable"\s*,\s*)re") + lit),
        // The menu bar's rows: { Role::Command, "MenuGoLibrary", ... } and { "MenuFile", { ... } }.
        QRegularExpression(QStringLiteral(R"re(\{\s*Role::\w+\s*,\s*)re") + lit),
        QRegularExpression(QStringLiteral(R"re(\{\s*("Menu\w+")\s*,\s*\{)re")),
    };
}

// Every key with where it comes from: the sources, and the tables that hold keys as data.
QMap<QString, QString> keysTheCodeLooksUp()
{
    QMap<QString, QString> keys = vltest::scanLiterals(vltest::projectSources(VL_SOURCE_DIR), keyForms());
    for (const auto &item : vltest::everyNoteMenuItem())
        if (!item.title.isEmpty())
            keys.insert(item.title, QStringLiteral("the note menu's items"));
    for (const QString &theme : InterfaceTheme::themeNames())
        keys.insert(QStringLiteral("Theme") + theme, QStringLiteral("the theme preference's buttons"));
    return keys;
}

QString listed(const QStringList &lines)
{
    return QStringLiteral("\n  ") + lines.join(QStringLiteral("\n  "));
}

} // namespace

TEST(LocalizableTranslator, EveryKeyTheCodeLooksUpHasAnEnglishText)
{
    const LocalizableTranslator table;
    const QMap<QString, QString> keys = keysTheCodeLooksUp();
    // The scan itself must work: the menu bar, the alerts and the selection menu are all found.
    for (const char *known : { "MenuStudyResearch", "Visit App Store", "CopyHighlight", "NoteMenuComment" })
        ASSERT_TRUE(keys.contains(QString::fromLatin1(known))) << known;
    QStringList missing;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (table.translate(LocalizableTranslator::kContext, it.key().toUtf8().constData()).isEmpty())
            missing.append(QStringLiteral("\"%1\" (%2)").arg(it.key(), it.value()));
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " of " << keys.size()
                                   << " keys have no English text:" << listed(missing).toStdString();
}

TEST(LocalizableTranslator, EnglishTextsKeepTheirPlaceholdersAndNameNoMacService)
{
    const LocalizableTranslator table;
    static const QRegularExpression kPlaceholder(QStringLiteral("%[@d1-9]"));
    // Names of programs and services of another desktop; the texts say what to do here instead.
    static const QRegularExpression kForeign(
        QStringLiteral(R"re(\b(Mac|macOS|App Store|iCloud|Finder|Preview app|Cmd|Command)\b|⌘)re"));
    QStringList faults;
    for (const QString &key : table.englishKeys()) {
        const QString text = table.translate(LocalizableTranslator::kContext, key.toUtf8().constData());
        for (auto m = kPlaceholder.globalMatch(key); m.hasNext();) {
            const QString placeholder = m.next().captured();
            if (!text.contains(placeholder))
                faults.append(QStringLiteral("\"%1\" loses %2").arg(key, placeholder));
        }
        if (kForeign.match(text).hasMatch())
            faults.append(QStringLiteral("\"%1\" names another desktop: %2").arg(key, text));
    }
    EXPECT_TRUE(faults.isEmpty()) << listed(faults).toStdString();
}

// A key written twice in the English table keeps only its later text: the earlier one is dead, and
// whoever mends it sees no change on the screen.
TEST(LocalizableTranslator, EveryKeyHasOneEnglishText)
{
    QFile file(QStringLiteral(VL_SOURCE_DIR "/app/LocalizableTranslator.cpp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    static const QRegularExpression kEntry(
        QStringLiteral(R"re(^\s*\{\s*"((?:[^"\\]|\\.)*)"\s*,)re"), QRegularExpression::MultilineOption);
    QMap<QString, int> seen;
    for (auto m = kEntry.globalMatch(QString::fromUtf8(file.readAll())); m.hasNext();)
        ++seen[m.next().captured(1)];
    ASSERT_GT(seen.size(), 100) << "the table's entries are found";
    QStringList twice;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > 1)
            twice.append(QStringLiteral("\"%1\" %2 times").arg(it.key()).arg(it.value()));
    EXPECT_TRUE(twice.isEmpty()) << "keys written more than once:" << listed(twice).toStdString();
}
