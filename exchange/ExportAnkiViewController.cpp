/*
 * Ties five option switches to one stored dictionary. Loading fills in missing defaults, saves
 * them and then sets the switches; flipping a switch writes the whole dictionary back from what
 * the switches show. Row number is the only link between a switch, its title and its key.
 */
#include "exchange/ExportAnkiViewController.h"

#include "base/CallTrace.h"
#include "platform/uikit/Switch.h"

namespace {

const QString kSelection = QStringLiteral("ExportSelection");
const QString kCenter = QStringLiteral("ExportCenter");
const QString kMindMap = QStringLiteral("ExportMindMap");
const QString kVoice = QStringLiteral("ExportVoice");
const QString kIncludeQuestion = QStringLiteral("IncludeQuestion");
constexpr qreal kLabelTop = 58;

} // namespace

const QString ExportAnkiViewController::kSettingKey = QStringLiteral("corvane_exportankisetting");

ExportAnkiViewController::ExportAnkiViewController()
    : ExportOptionsScreen(kSettingKey,
        { QStringLiteral("Export search result only"), QStringLiteral("Center aligned"),
            QStringLiteral("Export child links as picture"), QStringLiteral("Export voice comments"),
            QStringLiteral("Include question in answer side") },
        kLabelTop)
{
    CallTrace::record(QStringLiteral("ExportAnkiViewController::init"));
}

namespace {
// Must keep the order of the titles given to the constructor, or a switch would store its value
// under another option's key.
const QStringList kKeys { kSelection, kCenter, kMindMap, kVoice, kIncludeQuestion };
} // namespace

void ExportAnkiViewController::loadOptions()
{
    QVariantMap options = storedOptions();
    if (options.isEmpty()) {
        options = { { kSelection, true }, { kCenter, true }, { kVoice, true }, { kMindMap, true } };
        store(options);
    }
    // Also runs straight after the defaults above, which lack this key. An existing value, even
    // false, is left alone.
    if (!options.contains(kIncludeQuestion)) {
        options.insert(kIncludeQuestion, true);
        store(options);
    }
    for (int row = 0; row < kRows; ++row)
        switchAt(row)->setOn(options.value(kKeys.at(row)).toBool());
}

void ExportAnkiViewController::optionSwitch(ui::Switch &)
{
    QVariantMap options;
    for (int row = 0; row < kRows; ++row)
        options.insert(kKeys.at(row), switchAt(row)->isOn());
    store(options);
}
