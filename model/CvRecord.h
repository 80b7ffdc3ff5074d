#pragma once
// Base of the record classes: the store's record plus the nil rules every class shares.
// A null QString written through setString() stores nil (not an empty string), so "cleared"
// and "empty" stay different, as the sync code relies on.
// Thread contract: as store::Record (the thread of its context only).
#include "platform/store/EntityDescription.h"
#include "platform/store/Record.h"

class CvRecord : public store::Record
{
public:
    // Sets a string attribute; a null string stores nil.
    bool setString(const QString &key, const QString &value)
    {
        return setValue(key, value.isNull() ? QVariant() : QVariant(value));
    }
    // Clears an attribute to nil.
    bool clear(const QString &key) { return setValue(key, QVariant()); }
    // A string attribute; nil reads as a null QString.
    QString string(const QString &key) const
    {
        const QVariant v = value(key);
        return v.isValid() ? v.toString() : QString();
    }
    // Every attribute of the entity except `excluded`, nil ones as invalid QVariants: the input of
    // the per-attribute CRC maps of sync.
    QVariantMap valuesExcept(const QStringList &excluded) const
    {
        QVariantMap out;
        if (!entity())
            return out;
        for (const QString &key : entity()->attributeNames()) {
            if (!excluded.contains(key))
                out.insert(key, value(key));
        }
        return out;
    }
};
