#include "reader/BookViewController.h"

#include "base/CallTrace.h"

BookViewController::BookViewController()
{
    CallTrace::record(QStringLiteral("BookViewController::init"));
}

QVariantMap BookViewController::selectionData() const
{
    CallTrace::record(QStringLiteral("BookViewController::selectionData"));
    return m_selectionData;
}
