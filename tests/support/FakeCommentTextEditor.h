#pragma once
// A text comment editor for the comment editor's text popover in tests: a plain view whose content
// the test types (`content`, with `rich` for formatted content), answered back the way the web
// editor answers (plain-like content as plain text, formatted content with its plain form).
#include "notes/comments/CommentTextEditor.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

namespace vltest {

class FakeCommentTextEditor : public ui::ViewController, public CommentTextEditor
{
public:
    void loadView() override { setView(std::make_shared<ui::View>(QRectF(0, 0, 450, 300))); }
    void setEditText(const QString &text) override { loaded = content = text; }
    QString editText() override { return content; }
    std::optional<QString> htmlPlainText() override
    {
        return rich ? std::optional<QString>(plain) : std::nullopt;
    }
    QSizeF htmlSize() override { return size; }
    ui::ViewController &editorController() override { return *this; }

    QString loaded; // what the popover editor loaded
    QString content; // what the user typed
    bool rich = false;
    QString plain;
    QSizeF size { 200, 40 };
};

} // namespace vltest
