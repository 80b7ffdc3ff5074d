#pragma once
// The notebook's pages of the reader's PDF export: its mind map or its outline, drawn by the
// notebook panes the reader folder cannot include. The reader's owner sets it on the reader
// (ReaderHosts); tests set a fake.
// Thread contract: main thread only.
#include <QString>

class QSizeF;

namespace pdfkit {
class PdfOutput;
}

namespace ui {
class View;
}

class NotebookExportPages
{
public:
    enum class Kind { MindMap, Outline };

    virtual ~NotebookExportPages() = default;

    // Adds the notebook's mind-map page or outline pages of `pageSize` to `output`: a view of that
    // kind over `paneView`'s bounds, given the book and the notebook, renders itself and goes.
    virtual void renderNotebookPdfPages(Kind kind, ui::View *paneView, const QString &bookmd5,
        const QString &topicid, pdfkit::PdfOutput &output, const QSizeF &pageSize)
        = 0;
};
