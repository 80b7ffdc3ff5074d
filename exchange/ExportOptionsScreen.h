#pragma once
// The look both export option screens share: a column of five labelled switches and the export
// button, 300 x 420 points, the options stored together as an archived dictionary of booleans
// under one user-defaults key at every switch change. Each screen says its rows, its defaults and
// what a change does to the other switches.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
class Switch;
} // namespace ui

class ExportOptionsScreen : public ui::ViewController
{
public:
    static constexpr int kRows = 5;
    // What the export button runs, with the button as sender (set by its owner).
    using ExportAction = std::function<void(ui::View *sender)>;
    void setExportAction(ExportAction action) { m_exportAction = std::move(action); }
    // The export button was pressed.
    void exportTapped(ui::View *sender)
    {
        if (m_exportAction)
            m_exportAction(sender);
    }

    ui::Switch *switchAt(int row) const { return m_switches.at(row).get(); }
    ui::Label *labelAt(int row) const { return m_labels.at(row).get(); }
    ui::Button *exportButton() const { return m_button.get(); }
    // The stored dictionary; empty when none or not a dictionary.
    QVariantMap storedOptions() const;

protected:
    // `keys`: the dictionary keys of the rows, top to bottom; `labelTop`: the first label's y.
    ExportOptionsScreen(const QString &settingKey, const QStringList &keys, qreal labelTop);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // Sets the switches from the stored options, storing defaults where the screen keeps them.
    virtual void loadOptions() = 0;
    // A switch changed: adjust the others and store.
    virtual void optionSwitch(ui::Switch &sender) = 0;

    void store(const QVariantMap &options) const;
    int rowOf(const QString &key) const { return int(m_keys.indexOf(key)); }
    // Greys the row's label and disables its switch, or shows it active again.
    void setRowActive(int row, bool active);

    const QString m_settingKey;
    const QStringList m_keys;

private:
    qreal m_labelTop;
    std::array<std::shared_ptr<ui::Label>, kRows> m_labels;
    std::array<std::shared_ptr<ui::Switch>, kRows> m_switches;
    std::shared_ptr<ui::Button> m_button;
    ExportAction m_exportAction;
};
