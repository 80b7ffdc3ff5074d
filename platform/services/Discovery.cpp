/*
 * Holds only the base constructor, which passes the parent to QObject.
 */
#include "platform/services/Discovery.h"

namespace services {

Discovery::Discovery(QObject *parent)
    : QObject(parent)
{
}

} // namespace services
