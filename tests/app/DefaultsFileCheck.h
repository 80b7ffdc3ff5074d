#pragma once
// The preference panes write their user defaults at once: after the changes of a test the defaults
// file as written must be strict JSON (one object), and a store loading that file afresh, as the
// next start does, must read each value it holds as the running application answers it.
#include "platform/foundation/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <gtest/gtest.h>

namespace vltest {

inline void expectDefaultsFileIsJson()
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    ASSERT_TRUE(defaults.synchronize());
    QFile file(defaults.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.errorString().toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(doc.isObject());
    const fnd::UserDefaults reread(defaults.filePath());
    const QVariantMap values = reread.dictionaryRepresentation();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        EXPECT_EQ(it.value(), defaults.objectForKey(it.key())) << it.key().toStdString();
}

} // namespace vltest
