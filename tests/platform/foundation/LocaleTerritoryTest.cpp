// The locale's territory code: the system locale's, upper case, none for the C locale, and the
// override that tests put in its place.
#include "platform/foundation/LocaleTerritory.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Restores what a test changes for the whole process: it removes the override and puts the default
// locale back.
class LocaleTerritoryTest : public testing::Test
{
protected:
    void TearDown() override
    {
        fnd::LocaleTerritory::override(std::nullopt);
        QLocale::setDefault(m_before);
    }

private:
    // A default-constructed QLocale takes the current default, and the fixture is built before the
    // test body, so this holds the locale from before any change.
    QLocale m_before;
};

} // namespace

TEST_F(LocaleTerritoryTest, TheLocaleGivesItsTerritoryAndTheOverrideReplacesIt)
{
    struct Case
    {
        QLocale locale;
        // No value means no override, so the locale answers. A null string is an override too, one
        // that says there is no territory: the last row gives an empty code although its locale is
        // China.
        std::optional<QString> override;
        QString code;
    };
    const Case cases[] = {
        { QLocale(QLocale::Chinese, QLocale::China), std::nullopt, "CN" },
        { QLocale(QLocale::German, QLocale::Switzerland), std::nullopt, "CH" },
        { QLocale::c(), std::nullopt, "" },
        { QLocale(QLocale::English, QLocale::UnitedStates), QString("CN"), "CN" },
        { QLocale(QLocale::Chinese, QLocale::China), QString(), "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.locale.name()));
        QLocale::setDefault(c.locale);
        fnd::LocaleTerritory::override(c.override);
        EXPECT_EQ(fnd::LocaleTerritory::code(), c.code);
    }
    fnd::LocaleTerritory::override(std::nullopt);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(fnd::LocaleTerritory::code(), "JP") << "the system's answer again after the reset";
}
