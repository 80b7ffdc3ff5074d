#pragma once
// Calls into panes that are stand-ins for now (they show nothing and answer neutral values) are
// recorded here, so an end-to-end run can see that the shell reached them, in order. The shell
// installs one sink (the harness trace); without a sink a record is dropped.
//
// Thread contract: record() and setSink() from any thread; the sink runs on the recording thread
// under no lock of this class, so it must be safe to call from several threads at once.
#include <QString>
#include <QVariantMap>
#include <functional>

class CallTrace
{
public:
    // `name` is "Class::operation"; `info` carries the arguments worth seeing.
    using Sink = std::function<void(const QString &name, const QVariantMap &info)>;
    static void setSink(Sink sink);
    static void record(const QString &name, const QVariantMap &info = {});
};
