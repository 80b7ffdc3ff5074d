#include "library/CommentTagOperation.h"

#include "base/CallTrace.h"

CommentTagOperation::CommentTagOperation()
{
    CallTrace::record(QStringLiteral("CommentTagOperation::init"));
}

void CommentTagOperation::main()
{
    CallTrace::record(QStringLiteral("CommentTagOperation::main"));
}
