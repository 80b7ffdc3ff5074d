#pragma once
// The import menu the library's "+" shows in a popover: two rows, 80 points high. "Finder" closes
// the menu and opens the file panel, whose files are dispatched by their extension; "EvernoteImport"
// closes the menu and starts the note service's import (BookImportFromEvernote). Made at launch.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QStringList>

#include <memory>

class FileImportMenuHost;
namespace ui {
class Button;
}

class CvUIFileImportViewController : public ui::ViewController
{
public:
    static constexpr qreal kRowHeight = 80;
    enum class Row { Files = 0, NoteService = 1 };

    CvUIFileImportViewController();
    ~CvUIFileImportViewController() override;

    // Who opens the file panel (not owned; null: the Files row only closes the menu).
    void setHost(FileImportMenuHost *host) { m_host = host; }
    // The row's button (null before the view is loaded).
    ui::Button *rowButton(Row row) const;
    // A row was tapped.
    void choose(Row row);

    void loadView() override;
    // Every showing takes the theme's text colour and tint again.
    void viewWillAppear(bool animated) override;

private:
    void paintRows();

    FileImportMenuHost *m_host = nullptr;
    QList<std::shared_ptr<ui::Button>> m_rows;
};
