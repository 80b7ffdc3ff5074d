/*
 * Keeps the switches and the stored dictionary in step under one rule: the whole book overrides
 * the highlighted pages. loadOptions() applies the rule to what was stored, optionSwitch() applies
 * it after a change and then writes all the options again.
 */
#include "exchange/ExportPDFViewController.h"

#include "base/CallTrace.h"
#include "platform/uikit/Switch.h"

namespace {

const QString kMindMap = QStringLiteral("ExportMindMap");
const QString kOutline = QStringLiteral("ExportOutline");
const QString kHighlighted = QStringLiteral("ExportHighlightedPages");
const QString kAllBook = QStringLiteral("ExportAllbook");
const QString kMargin = QStringLiteral("ExportMargin");
// The order is the row order on the screen. The list copies the strings above it, so it has to
// stay below them to be initialised after them.
const QStringList kKeys { kMindMap, kOutline, kHighlighted, kAllBook, kMargin };
constexpr qreal kLabelTop = 57;

} // namespace

const QString ExportPDFViewController::kSettingKey = QStringLiteral("corvane_exportpdfsetting");

ExportPDFViewController::ExportPDFViewController()
    : ExportOptionsScreen(kSettingKey, kKeys, kLabelTop)
{
    CallTrace::record(QStringLiteral("ExportPDFViewController::init"));
}

void ExportPDFViewController::loadOptions()
{
    QVariantMap options = storedOptions();
    // These defaults lack the margin key, so the next step adds it and stores the full set.
    if (options.isEmpty())
        options = { { kAllBook, false }, { kMindMap, true }, { kOutline, true }, { kHighlighted, true } };
    if (!options.contains(kMargin)) {
        options.insert(kMargin, true);
        store(options);
    }
    for (int row = 0; row < kRows; ++row)
        switchAt(row)->setOn(options.value(kKeys.at(row)).toBool());
    const int highlighted = rowOf(kHighlighted);
    if (switchAt(rowOf(kAllBook))->isOn()) {
        switchAt(highlighted)->setOn(false);
        setRowActive(highlighted, false);
    } else {
        setRowActive(highlighted, true);
    }
}

void ExportPDFViewController::optionSwitch(ui::Switch &sender)
{
    ui::Switch *allBook = switchAt(rowOf(kAllBook));
    const int highlighted = rowOf(kHighlighted);
    if (allBook->isOn()) {
        switchAt(highlighted)->setOn(false);
        setRowActive(highlighted, false);
    } else {
        // Only a change of the whole-book switch itself reads the stored value back; doing so for
        // another sender would undo a change just made to the highlighted row. The read has to
        // come before the store below.
        if (&sender == allBook) {
            const QVariantMap stored = storedOptions();
            switchAt(highlighted)->setOn(stored.value(kHighlighted, true).toBool());
        }
        setRowActive(highlighted, true);
    }
    // With the whole book on, the highlighted row shows off but is stored as true, so turning the
    // whole book off switches that row on again.
    store({ { kAllBook, allBook->isOn() }, { kMindMap, switchAt(rowOf(kMindMap))->isOn() },
        { kOutline, switchAt(rowOf(kOutline))->isOn() }, { kMargin, switchAt(rowOf(kMargin))->isOn() },
        { kHighlighted, switchAt(highlighted)->isOn() || allBook->isOn() } });
}
