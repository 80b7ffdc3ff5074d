/*
 * Each construction adds one CallTrace entry; ui::ViewController supplies everything else.
 */
#include "guides/CvUIVideoPlayerController.h"

#include "base/CallTrace.h"

CvUIVideoPlayerController::CvUIVideoPlayerController()
{
    CallTrace::record(QStringLiteral("CvUIVideoPlayerController::init"));
}
