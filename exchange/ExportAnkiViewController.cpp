#include "exchange/ExportAnkiViewController.h"

#include "base/CallTrace.h"

ExportAnkiViewController::ExportAnkiViewController()
{
    CallTrace::record(QStringLiteral("ExportAnkiViewController::init"));
}
