#pragma once
// The export menu of a notebook: one row per export, each a button titled by its command's text;
// a click hands the row's command and its cell to the host, which runs the export. Made at launch
// and shown by the reader pane in a popover.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QStringList>

#include <memory>

class FileExportMenuHost;
namespace ui {
class Button;
}

class CvUIFileExportViewController : public ui::ViewController
{
public:
    CvUIFileExportViewController();
    ~CvUIFileExportViewController() override;

    static constexpr qreal kRowHeight = 50;
    // The rows' commands, top to bottom; each row's title is its command's text.
    static QStringList rowCommands();

    // The control the menu was opened from.
    ui::View *sender() const { return m_sender; }
    void setSender(ui::View *sender) { m_sender = sender; }
    // Who runs the chosen export (not owned; null: none).
    void setHost(FileExportMenuHost *host) { m_host = host; }
    // The row of `command` (null before the view is loaded or for an unknown command).
    ui::Button *rowButton(const QString &command) const;
    // A row was chosen.
    void choose(const QString &command, ui::View *cell);

    void loadView() override;

private:
    ui::View *m_sender = nullptr;
    FileExportMenuHost *m_host = nullptr;
    QList<std::shared_ptr<ui::Button>> m_rows;
};
