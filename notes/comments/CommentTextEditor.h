#pragma once
// The rich-text editor of a text comment, which this folder cannot include: the card editor's
// embedded web editor, or one the popover comment editor shows in its own popover (made by the
// workspace through NoteEditHost::makeCommentTextEditor). The popover editor loads the comment
// into it and, when its popover closes, reads the result back; the editor itself never writes to
// the store.
// Thread contract: main thread only.
#include <QSizeF>
#include <QString>

#include <optional>

namespace ui {
class ViewController;
}

class CommentTextEditor
{
public:
    virtual ~CommentTextEditor() = default;

    // The text to load (plain text or HTML).
    virtual void setEditText(const QString &text) = 0;
    // The edited content: HTML, or plain text when the content needs no markup.
    virtual QString editText() = 0;
    // Null for plain content; formatted content as plain text.
    virtual std::optional<QString> htmlPlainText() = 0;
    // The rendered size of the content in points.
    virtual QSizeF htmlSize() = 0;
    // The controller whose view shows the editor (the editor object itself).
    virtual ui::ViewController &editorController() = 0;
};
