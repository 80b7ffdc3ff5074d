#pragma once
// The headers nearly every test source includes, precompiled once per test program of four or more
// sources (vl_add_test): parsing GoogleTest and QtCore again in each source was most of the time
// a test object took to build. Qt headers join only where the program's include path has Qt.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<QString>)
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>
#endif
