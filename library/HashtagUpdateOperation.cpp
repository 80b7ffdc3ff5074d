#include "library/HashtagUpdateOperation.h"

#include "base/CallTrace.h"

HashtagUpdateOperation::HashtagUpdateOperation()
{
    CallTrace::record(QStringLiteral("HashtagUpdateOperation::init"));
}

void HashtagUpdateOperation::main()
{
    CallTrace::record(QStringLiteral("HashtagUpdateOperation::main"));
}
