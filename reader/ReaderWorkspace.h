#pragma once
// What the reader asks of the workspace around it: the views its menus anchor in, the in-app
// browser over it (the reader then allows no menu action; a drop reads its address), whether the
// note line shows its card editor, and the storing of the reading layout. The reader's owner sets
// it on the reader (ReaderHosts); tests set a fake.
// Thread contract: main thread only.
#include <QString>

namespace ui {
class View;
}

class ReaderWorkspace
{
public:
    virtual ~ReaderWorkspace() = default;

    // The study workspace's view, where the menus anchor (null: the reader's own view serves).
    virtual ui::View *workspaceView() const = 0;
    // The root view, where the hashtag editor and the colour picker open (null: none).
    virtual ui::View *rootView() const = 0;
    // The in-app web browser is on screen.
    virtual bool webBrowserShown() const = 0;
    // The address the in-app browser shows ("" when none).
    virtual QString webBrowserUrl() const = 0;
    // The note line shows its card editor.
    virtual bool notePopupShown() const = 0;
    // The note line has a card editor open and does not review cards; closing that editor.
    virtual bool cardEditorOpenOutsideReview() const = 0;
    virtual void closeCardEditor() = 0;
    // The reader pane stores the reading layout of the current notebook in the UI status.
    virtual void saveBookViewStatus() = 0;
};
