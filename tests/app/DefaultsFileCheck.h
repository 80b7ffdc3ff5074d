#pragma once
// The preference panes write their user defaults at once: after a change the defaults file as
// written must still be JSON that python3's own tool accepts.
#include "platform/foundation/UserDefaults.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace vltest {

inline void expectDefaultsFileIsJson()
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    ASSERT_TRUE(defaults.synchronize());
    QProcess tool;
    tool.start(QStringLiteral("python3"),
        { QStringLiteral("-m"), QStringLiteral("json.tool"), defaults.filePath() });
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

} // namespace vltest
