#pragma once
// A full card editor in the reader pane showing stored notes of notebook T1, with a record of the
// stand-in calls it reaches (CallTrace) and of what it posts.
#include "NoteEditFixture.h"

#include "base/CallTrace.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/ViewController.h"

#include <QMutex>

namespace vltest {

// "Class::operation" of each recorded stand-in call, with its info.
class TraceRecorder
{
public:
    TraceRecorder()
    {
        CallTrace::setSink([this](const QString &name, const QVariantMap &info) {
            QMutexLocker locker(&m_lock);
            m_calls.append({ name, info });
        });
    }
    ~TraceRecorder() { CallTrace::setSink({}); }
    QStringList names()
    {
        QMutexLocker locker(&m_lock);
        QStringList out;
        for (const auto &call : std::as_const(m_calls))
            out << call.first;
        return out;
    }
    // The info of the last call of that name (empty when none).
    QVariantMap last(const QString &name)
    {
        QMutexLocker locker(&m_lock);
        for (auto it = m_calls.crbegin(); it != m_calls.crend(); ++it) {
            if (it->first == name)
                return it->second;
        }
        return {};
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_calls.clear();
    }

private:
    QMutex m_lock;
    QList<QPair<QString, QVariantMap>> m_calls;
};

class NoteEditCommandsTest : public NoteEditTest
{
protected:
    void SetUp() override
    {
        NoteEditTest::SetUp();
        window->setRootViewController(root);
        ui::Pasteboard::generalPasteboard()->setItems({});
    }
    void TearDown() override
    {
        if (editor)
            editor->removeFromSuperview();
        editor.reset();
        window->setRootViewController(nullptr);
        NoteEditTest::TearDown();
    }

    // A full editor `width` points wide showing the first of `notes` (stored in T1), paged over
    // all of them.
    NoteEditView &open(const QList<std::shared_ptr<CvBookNote>> &notes, qreal width = 1000)
    {
        if (editor)
            editor->removeFromSuperview();
        editor = std::make_shared<NoteEditView>(
            QRectF(0, 0, width, 800), NoteEditView::Placement::Full, NoteEditView::FlipStart::None, line);
        tree->addSubview(editor);
        NoteInfoList list;
        for (const auto &n : notes) {
            auto entry = std::make_shared<NoteInfo>();
            entry->note = n;
            list << entry;
        }
        if (!notes.isEmpty())
            editor->noteEditor()->setNotes({ notes.first() });
        editor->refreshNoteList(list);
        return *editor;
    }
    // An editor showing note n1 of notebook T1, stored with `more` on the first call.
    NoteEditView &openOne(const QVariantMap &more = {})
    {
        if (!first) {
            insert(QStringLiteral("Topic"),
                { { "topicid", "T1" }, { "localbookmd5", kBook }, { "title", "T1" } });
            first = storeNote(QStringLiteral("n1"), QStringLiteral("note 1"), more);
        }
        return open({ first });
    }

    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<NoteEditView> editor;
    std::shared_ptr<CvBookNote> first;
    TraceRecorder trace;
};

} // namespace vltest
