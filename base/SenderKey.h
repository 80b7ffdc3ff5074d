#pragma once
// The address a notification names its sender by. A view that is also a QObject would otherwise be
// posted through the centre's QObject overload, whose address is that of the QObject part and so
// would not match observers that filter by the object itself.
// Thread contract: a plain function.

template <class T> const void *senderKey(const T *object)
{
    return static_cast<const void *>(object);
}
