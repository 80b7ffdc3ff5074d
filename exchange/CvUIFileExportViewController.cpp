/*
 * Builds the export menu as a column of buttons and passes a click on to the host. rowCommands
 * gives the order, the titles' keys and the commands at once: loadView makes one button per entry
 * and stores it in m_rows at the same index, which rowButton relies on. A click goes through
 * choose, which does nothing while no host is set.
 */
#include "exchange/CvUIFileExportViewController.h"

#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/views/CvThemeColors.h"
#include "exchange/FileExportMenuHost.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/View.h"

#include <QCoreApplication>

namespace {

constexpr qreal kRowInset = 20;

} // namespace

CvUIFileExportViewController::CvUIFileExportViewController()
{
    CallTrace::record(QStringLiteral("CvUIFileExportViewController::init"));
}

CvUIFileExportViewController::~CvUIFileExportViewController() = default;

QStringList CvUIFileExportViewController::rowCommands()
{
    return { QStringLiteral("ExportAnki"), QStringLiteral("ExportPDF"), QStringLiteral("ExportWord"),
        QStringLiteral("ExportOmniOutliner"), QStringLiteral("ExportMindManager"),
        QStringLiteral("ExportDevon"), QStringLiteral("ExportEvernote"), QStringLiteral("ExportDropbox"),
        QStringLiteral("WifiShare"), QStringLiteral("ExportBackup") };
}

void CvUIFileExportViewController::loadView()
{
    const QStringList commands = rowCommands();
    // Ten commands at 50 points each make the view 500 high, so a new command makes the menu
    // taller by itself.
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 450, kRowHeight * commands.size()));
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    const RgbaColor theme = InterfaceTheme::defaultTextColor();
    const QColor text = toQColor(theme);
    // Emptied first so that a second load does not leave old buttons ahead of the new ones and
    // break the match of index and command.
    m_rows.clear();
    qreal y = 0;
    for (const QString &command : commands) {
        auto row = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        row->setFrame(QRectF(0, y, root->bounds().width(), kRowHeight));
        row->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        const QString title = QCoreApplication::translate("Localizable", command.toUtf8().constData());
        row->setTitle(title, ui::ControlStateNormal);
        ui::ToolTip::setFor(*row, title);
        row->setTitleColor(text, ui::ControlStateNormal);
        row->setContentHorizontalAlignment(ui::Button::ContentHorizontalAlignment::Left);
        // The content's insets, not the title's: title insets only shift the title (equal left and
        // right ones cancel out), so they left the words against the row's edge.
        row->setContentEdgeInsets({ 0, kRowInset, 0, kRowInset });
        // The handler holds a plain pointer, since a shared one stored in the button's own action
        // would keep the button alive through itself. root and m_rows own the row.
        ui::Button *cell = row.get();
        row->addTarget([this, command, cell](ui::Control &, ui::Event *) { choose(command, cell); },
            ui::ControlEventTouchUpInside);
        root->addSubview(row);
        m_rows.append(row);
        y += kRowHeight;
    }
    setView(root);
}

ui::Button *CvUIFileExportViewController::rowButton(const QString &command) const
{
    // ExportWord has index 2 and gives the third row; an unknown command has index -1.
    const int index = int(rowCommands().indexOf(command));
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).get() : nullptr;
}

void CvUIFileExportViewController::choose(const QString &command, ui::View *cell)
{
    if (m_host)
        m_host->fileExportRowChosen(command, cell);
}
