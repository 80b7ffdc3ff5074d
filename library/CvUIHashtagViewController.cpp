#include "library/CvUIHashtagViewController.h"

#include "base/CallTrace.h"

CvUIHashtagViewController::CvUIHashtagViewController()
{
    CallTrace::record(QStringLiteral("CvUIHashtagViewController::init"));
}
