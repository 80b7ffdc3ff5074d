/*
 * Defines the action text that review rows carry.
 */
#include "model/CvActivity.h"

const QString CvActivity::kSpacedRepetition = QStringLiteral("SpacedRepetition");
