#pragma once
// The string tables: interface texts are looked up by key in the context "Localizable"
// (QCoreApplication::translate("Localizable", key)). English is the complete table and the
// fallback of every other language; a key missing from every table answers itself, so a
// forgotten entry shows its key rather than nothing.
//
// Thread contract: installed on the main thread before the launch; lookups from any thread
// (the tables are never changed after construction).
#include <QHash>
#include <QString>
#include <QTranslator>

class LocalizableTranslator : public QTranslator
{
    Q_OBJECT
public:
    static constexpr const char *kContext = "Localizable";

    explicit LocalizableTranslator(QObject *parent = nullptr);

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
        int n = -1) const override;
    bool isEmpty() const override { return false; }

    // Every key of the English table (tests check that the code's keys are all there).
    QStringList englishKeys() const { return m_english.keys(); }

private:
    QHash<QString, QString> m_english;
};
