#pragma once
// What the hashtag editor asks of the panes around it: whether its view lies inside the note
// line's card editor, where it takes the card's book-page colour as its background instead of the
// book-shelf colour. Installed by the study workspace, which builds the card editor; with none
// installed the editor always shows the book-shelf colour.
// Thread contract: main thread only.

namespace ui {
class View;
} // namespace ui

class HashtagEditorHost
{
public:
    virtual ~HashtagEditorHost() = default;

    // Whether `view` (the editor's own) lies inside the note line's card editor.
    virtual bool liesInNoteEditor(const ui::View &view) const = 0;
};
