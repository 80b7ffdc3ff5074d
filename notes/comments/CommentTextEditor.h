#pragma once
// The rich-text editor that a text comment is lent to while the popover comment editor shows no
// popover of its own: the card editor's embedded web editor implements it. The popover editor only
// loads the comment's text into it; the editor's owner reads the result back and posts it.
// Thread contract: main thread only.
#include <QString>

class CommentTextEditor
{
public:
    virtual ~CommentTextEditor() = default;

    // The text to load (plain text or HTML).
    virtual void setEditText(const QString &text) = 0;
};
