#pragma once
// The button on a single selected node's mark that starts writing on that node; it keeps the node.
// Thread contract: main thread only.
#include "platform/uikit/Button.h"

#include <memory>

class MindMapNote;

class CommentButton : public ui::Button
{
public:
    explicit CommentButton(const QRectF &frame = {});

    std::shared_ptr<MindMapNote> mnote() const { return m_mnote.lock(); }
    void setMnote(const std::shared_ptr<MindMapNote> &note) { m_mnote = note; }

private:
    std::weak_ptr<MindMapNote> m_mnote;
};
