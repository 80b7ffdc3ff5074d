#include "library/CvUIBookShelfViewController.h"

#include "base/CallTrace.h"

CvUIBookShelfViewController::CvUIBookShelfViewController()
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::init"));
}
