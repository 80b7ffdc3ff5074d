/*
 * Fills the engine's callback table and leads its calls back to the object that owns it. The
 * constructor files the object in a map under a fresh number and hands out that number as
 * userData; the entries that need the object look the number up when they run, and the destructor
 * takes it out of the map. Page changes and password requests are answered within the engine's
 * call, while repaints are queued first.
 */
#include "reader/PdfOpenCallbacks.h"

#include "pdf/view/PageBitmap.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Registrations by number; main thread only.
QHash<quintptr, PdfOpenCallbacks *> &registry()
{
    static QHash<quintptr, PdfOpenCallbacks *> map;
    return map;
}

// Numbers are never reused, so a late call of a closed document can never reach a newer one.
std::atomic<quintptr> g_nextNumber { 1 };

} // namespace

PdfOpenCallbacks::PdfOpenCallbacks(Handlers handlers)
    : m_handlers(std::move(handlers))
    , m_number(g_nextNumber.fetch_add(1))
{
    registry().insert(m_number, this);
    // Numbers start at 1, so a null userData matches no registration.
    m_table.userData = reinterpret_cast<void *>(m_number);
    m_table.repaint = &PdfOpenCallbacks::repaintEntry;
    m_table.pageChanged = &PdfOpenCallbacks::pageChangedEntry;
    m_table.takeRenderedPixels = [](void *, const unsigned char *samples, int width, int height,
                                     void *) -> void * { return new PageBitmap(samples, width, height); };
    m_table.releasePixels = [](void *, void *bitmap) { delete static_cast<PageBitmap *>(bitmap); };
    m_table.drawBitmap = [](void *) { return true; };
    m_table.getPassword = &PdfOpenCallbacks::passwordEntry;
}

PdfOpenCallbacks::~PdfOpenCallbacks()
{
    registry().remove(m_number);
}

PdfOpenCallbacks *PdfOpenCallbacks::lookUp(void *userData)
{
    return registry().value(reinterpret_cast<quintptr>(userData), nullptr);
}

void PdfOpenCallbacks::repaintEntry(void *userData)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Queued even when asked on the main thread, so the handler never runs inside the engine's
    // call. The lookup belongs in the lambda: the map is for the main thread only, and the object
    // may go before the event is delivered.
    QMetaObject::invokeMethod(
        app,
        [userData] {
            if (PdfOpenCallbacks *self = lookUp(userData); self && self->m_handlers.repaint)
                self->m_handlers.repaint();
        },
        Qt::QueuedConnection);
}

void PdfOpenCallbacks::pageChangedEntry(void *userData, int page)
{
    if (PdfOpenCallbacks *self = lookUp(userData); self && self->m_handlers.pageChanged)
        self->m_handlers.pageChanged(page);
}

// The engine frees the answer with free(), so it is a new C string, also when empty.
char *PdfOpenCallbacks::passwordEntry(
    const char16_t *fileName, const unsigned char *, unsigned char *, bool *, void *userData)
{
    QByteArray password;
    if (PdfOpenCallbacks *self = lookUp(userData); self && self->m_handlers.password)
        password = self->m_handlers.password(fileName ? QString::fromUtf16(fileName) : QString());
    // One byte more for the terminator: an empty password still allocates 1 byte and returns "",
    // not null.
    char *answer = static_cast<char *>(std::malloc(size_t(password.size()) + 1));
    if (!answer)
        return nullptr;
    std::memcpy(answer, password.constData(), size_t(password.size()));
    answer[password.size()] = '\0';
    return answer;
}
