#include "platform/foundation/ArchiveCodec.h"

#include <gtest/gtest.h>

TEST(ArchiveCodec, EmptyInputIsRefused)
{
    fnd::ArchiveCodec::Status status = fnd::ArchiveCodec::Status::Ok;
    EXPECT_FALSE(fnd::ArchiveCodec::decode(QByteArray(), &status).isValid());
}
