/*
 * Runs one dictionary query at a time from the user's point of view: lookUp() puts up a waiting
 * text, asks DictClient on a pool thread, and lets the main thread turn the result into text
 * through textForResult(). Every text passes through show(), which keeps it in m_shown as well as
 * in the view, so a look-up may start before the view is loaded. m_generation ties an answer to
 * the call that asked for it.
 */
#include "reader/DictionaryReferenceController.h"

#include "platform/foundation/MainThread.h"
#include "platform/uikit/TextView.h"

#include <QThreadPool>

namespace {
constexpr QSizeF kPreferredSize(360, 280);
} // namespace

DictionaryReferenceController::DictionaryReferenceController(int port)
    : m_port(port)
{
    setPreferredContentSize(kPreferredSize);
}

DictionaryReferenceController::~DictionaryReferenceController() = default;

void DictionaryReferenceController::loadView()
{
    m_textView = std::make_shared<ui::TextView>(QRectF(QPointF(), kPreferredSize));
    m_textView->setEditable(false);
    m_textView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // Shows whatever show() stored before the view existed.
    m_textView->setText(m_shown);
    setView(m_textView);
}

void DictionaryReferenceController::lookUp(const QString &text)
{
    m_word = text.trimmed();
    m_busy = true;
    const quint64 generation = ++m_generation;
    show(QStringLiteral("Looking up \u201c%1\u201d\u2026").arg(m_word));

    // Owned elsewhere than by a shared pointer the guard is empty and the answer is dropped.
    const std::weak_ptr<DictionaryReferenceController> guard
        = std::static_pointer_cast<DictionaryReferenceController>(weak_from_this().lock());
    // The port and word are copied so that the pool thread never reads this object's members.
    const int port = m_port;
    const QString word = m_word;
    QThreadPool::globalInstance()->start([guard, generation, port, word] {
        const DictClient::Result result = DictClient(port).define(word);
        fnd::MainThread::async([guard, generation, word, result] {
            const auto self = guard.lock();
            // Two quick look-ups get generations 1 and 2; answer 1 then finds 2 here and leaves
            // m_busy set for the second.
            if (!self || self->m_generation != generation) // closed, or a newer look-up runs
                return;
            self->m_busy = false;
            self->show(textForResult(word, result));
        });
    });
}

QString DictionaryReferenceController::textForResult(const QString &word, const DictClient::Result &result)
{
    switch (result.status) {
    case DictClient::Status::Found: {
        QStringList parts;
        for (const DictClient::Definition &d : result.definitions) {
            const QString source = d.databaseDescription.isEmpty() ? d.database : d.databaseDescription;
            // Both values go in with one arg() call, so a "%1" inside a definition is left as it
            // is.
            parts.append(QStringLiteral("%1\n%2").arg(source, d.text));
        }
        return parts.join(QStringLiteral("\n\n"));
    }
    case DictClient::Status::NoMatch:
        return QStringLiteral("No definition of \u201c%1\u201d was found.").arg(word);
    case DictClient::Status::NoServer:
        return QStringLiteral("No dictionary is installed. Install the Debian packages dictd and dict-gcide "
                              "to look words up.");
    case DictClient::Status::Failed:
        // Leaves the switch to return the client's own error text.
        break;
    }
    return result.error;
}

void DictionaryReferenceController::show(const QString &text)
{
    m_shown = text;
    if (m_textView)
        m_textView->setText(text);
}
