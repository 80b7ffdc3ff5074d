#pragma once
// A layer that keeps its sublayers in 3-D instead of flattening them into its plane: the
// sublayers (and those of nested transform layers) are drawn together, far to near, each seen
// through its whole chain of transforms. It draws no background, contents or border of its own;
// its opacity fades its sublayers one by one. Thread contract: main thread only.
#include "platform/uikit/Layer.h"

namespace ui {

class TransformLayer : public Layer
{
public:
    bool preservesDepth() const override { return true; }
};

} // namespace ui
