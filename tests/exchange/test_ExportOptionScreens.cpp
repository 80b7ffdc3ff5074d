// The option screens of the Anki export and the PDF with notes: what the first opening stores,
// what a switch change stores, and how the whole book greys the highlighted-pages switch and gives
// it back.
#include "exchange/ExportAnkiViewController.h"
#include "exchange/ExportPDFViewController.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Switch.h"

#include <gtest/gtest.h>

namespace {

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// Reads back what was saved, not what the screen shows. A value that does not decode to a map
// comes out as an empty one, so the size checks below would fail on it.
QVariantMap stored(const QString &key)
{
    return fnd::ArchiveCodec::decode(defaults().dataForKey(key)).toMap();
}

// The new state is set before the event goes out, so a handler that reads the switch sees the
// value after the change.
void flip(ui::Switch &toggle)
{
    toggle.setOn(!toggle.isOn());
    toggle.sendActionsForControlEvents(ui::ControlEventValueChanged);
}

class OptionScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The standard defaults outlive a single test. Both keys go, because a leftover dictionary
        // would turn a first opening into a later one, and each screen's test also checks that the
        // other key stays absent.
        defaults().removeObjectForKey(ExportAnkiViewController::kSettingKey);
        defaults().removeObjectForKey(ExportPDFViewController::kSettingKey);
    }
};

TEST_F(OptionScreens, TheAnkiScreenStoresItsFiveOptionsOnAndEveryChangeRewritesThemAll)
{
    ExportAnkiViewController screen;
    // Called for its effect alone: by the time it returns, the options must already be stored.
    screen.view();
    const QVariantMap first = stored(ExportAnkiViewController::kSettingKey);
    for (const char *key :
        { "ExportSelection", "ExportCenter", "ExportMindMap", "ExportVoice", "IncludeQuestion" })
        EXPECT_TRUE(first.value(QLatin1String(key)).toBool()) << key;
    // Together with the loop this pins the exact content: the five named keys and no others.
    EXPECT_EQ(first.size(), 5);
    EXPECT_FALSE(defaults().objectForKey(ExportPDFViewController::kSettingKey).isValid())
        << "the PDF key untouched";
    // Switches count from 0 in the order of the keys listed above, so 3 is ExportVoice and 4 is
    // IncludeQuestion.
    flip(*screen.switchAt(3));
    const QVariantMap changed = stored(ExportAnkiViewController::kSettingKey);
    EXPECT_FALSE(changed.value("ExportVoice").toBool());
    EXPECT_TRUE(changed.value("ExportCenter").toBool());
    EXPECT_EQ(changed.size(), 5);
}

TEST_F(OptionScreens, AStoredAnkiDictionaryWithoutIncludeQuestionGainsIt)
{
    // ExportVoice is stored as off to tell filling a gap from starting over: a fresh set of
    // defaults would turn it on again.
    defaults().setObject(
        fnd::ArchiveCodec::encode(QVariantMap { { "ExportVoice", false }, { "ExportCenter", true } }),
        ExportAnkiViewController::kSettingKey);
    ExportAnkiViewController screen;
    screen.view();
    const QVariantMap options = stored(ExportAnkiViewController::kSettingKey);
    EXPECT_TRUE(options.value("IncludeQuestion").toBool());
    EXPECT_FALSE(options.value("ExportVoice").toBool()) << "the stored choice stays";
    EXPECT_FALSE(screen.switchAt(3)->isOn());
    EXPECT_TRUE(screen.switchAt(4)->isOn());
}

TEST_F(OptionScreens, TheWholeBookGreysTheHighlightedPagesSwitchAndGivesItBack)
{
    ExportPDFViewController screen;
    screen.view();
    QVariantMap options = stored(ExportPDFViewController::kSettingKey);
    EXPECT_FALSE(options.value("ExportAllbook").toBool());
    for (const char *key : { "ExportMindMap", "ExportOutline", "ExportHighlightedPages", "ExportMargin" })
        EXPECT_TRUE(options.value(QLatin1String(key)).toBool()) << key;
    EXPECT_FALSE(defaults().objectForKey(ExportAnkiViewController::kSettingKey).isValid())
        << "the Anki key untouched";

    ui::Switch &highlighted = *screen.switchAt(2);
    // Taken before the first flip, as the reference for both the greyed and the restored colour.
    const QColor active = screen.labelAt(2)->textColor();
    // On this screen switch 3 is ExportAllbook and switch 2 is ExportHighlightedPages.
    flip(*screen.switchAt(3));
    EXPECT_FALSE(highlighted.isOn());
    EXPECT_FALSE(highlighted.isEnabled());
    EXPECT_NE(screen.labelAt(2)->textColor(), active) << "its label greys";
    options = stored(ExportPDFViewController::kSettingKey);
    EXPECT_TRUE(options.value("ExportAllbook").toBool());
    // The greyed switch shows off while the stored option stays true. Saving the displayed state
    // here would lose the value that the next flip has to bring back.
    EXPECT_TRUE(options.value("ExportHighlightedPages").toBool());

    flip(*screen.switchAt(3));
    EXPECT_TRUE(highlighted.isOn()) << "its stored value comes back";
    EXPECT_TRUE(highlighted.isEnabled());
    EXPECT_EQ(screen.labelAt(2)->textColor(), active);

    // Reopened with the whole book on, the switch shows greyed at once.
    flip(*screen.switchAt(3));
    // A second controller has only the stored dictionary to go by, so the greying has to follow
    // from loading it and not just from a flip.
    ExportPDFViewController again;
    again.view();
    EXPECT_FALSE(again.switchAt(2)->isOn());
    EXPECT_FALSE(again.switchAt(2)->isEnabled());
}

} // namespace
