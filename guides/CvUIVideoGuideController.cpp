/*
 * Leaves one trace entry per construction; all other behaviour comes from ui::ViewController.
 */
#include "guides/CvUIVideoGuideController.h"

#include "base/CallTrace.h"

CvUIVideoGuideController::CvUIVideoGuideController()
{
    CallTrace::record(QStringLiteral("CvUIVideoGuideController::init"));
}
