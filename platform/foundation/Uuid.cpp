/*
 * Creates random UUID text, or takes it from a replaceable generator kept under a mutex.
 */
#include "platform/foundation/Uuid.h"

#include <QMutex>
#include <QUuid>

namespace fnd {

namespace {
QMutex g_mutex;
std::function<QString()> g_generator;
} // namespace

QString Uuid::createString()
{
    {
        // Held while the generator runs, so the generator must not call Uuid itself.
        QMutexLocker lock(&g_mutex);
        if (g_generator)
            return g_generator();
    }
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void Uuid::setGeneratorForTesting(std::function<QString()> generator)
{
    QMutexLocker lock(&g_mutex);
    g_generator = std::move(generator);
}

} // namespace fnd
