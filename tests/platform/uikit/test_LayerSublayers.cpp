// Sublayer order: inserting below a given sublayer, also when the layer already sits in the list
// or the sibling is not there.
#include "platform/uikit/Layer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ui;

namespace {

// A layer that carries a letter, so a list of sublayers can be compared as a short string.
struct Named : Layer
{
    explicit Named(char n)
        : name(n)
    {
    }
    char name;
};

// The cast is unchecked, so this may be used only on a layer whose sublayers are all Named.
QString order(const Layer &layer)
{
    QString out;
    for (const LayerPtr &l : layer.sublayers())
        out += QChar(static_cast<const Named *>(l.get())->name);
    return out;
}

} // namespace

TEST(LayerSublayers, InsertBelowASibling)
{
    struct Case
    {
        const char *why;
        std::function<void(Layer &, const LayerPtr (&)[4])> act;
        QString expected;
    };
    // Each case starts from sublayers a, b, c and a free layer d.
    const Case cases[] = {
        { "directly below the sibling",
            [](Layer &root, auto &l) { root.insertSublayerBelow(l[3], l[2].get()); }, "abdc" },
        { "below the bottom one", [](Layer &root, auto &l) { root.insertSublayerBelow(l[3], l[0].get()); },
            "dabc" },
        { "no sibling: on top", [](Layer &root, auto &l) { root.insertSublayerBelow(l[3], nullptr); },
            "abcd" },
        { "a sibling of another layer: on top",
            [](Layer &root, auto &l) {
                // A plain layer that is never added to root, so it can't be found among root's
                // sublayers.
                Layer other;
                root.insertSublayerBelow(l[3], &other);
            },
            "abcd" },
        { "a sublayer moved down keeps the others' order",
            [](Layer &root, auto &l) { root.insertSublayerBelow(l[2], l[0].get()); }, "cab" },
        { "a sublayer moved up lands below its sibling",
            [](Layer &root, auto &l) { root.insertSublayerBelow(l[0], l[2].get()); }, "bac" },
        { "below itself: stays where it is",
            [](Layer &root, auto &l) { root.insertSublayerBelow(l[1], l[1].get()); }, "abc" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Layer root;
        // Root and layers are made anew for each case, so one case's moves don't reach the next.
        // Only the first three are added; d stays free.
        const LayerPtr l[4] = { std::make_shared<Named>('a'), std::make_shared<Named>('b'),
            std::make_shared<Named>('c'), std::make_shared<Named>('d') };
        for (int i = 0; i < 3; ++i)
            root.addSublayer(l[i]);
        c.act(root, l);
        // Moving a below c shows why the position must be found after the removal. Taking a out
        // leaves b, c with c at index 1, which gives bac; the earlier index 2 would give bca.
        EXPECT_EQ(order(root), c.expected);
        // Moved layers must keep their link to the parent, just as newly inserted ones must get
        // it.
        for (const LayerPtr &sub : root.sublayers())
            EXPECT_EQ(sub->superlayer(), &root);
    }
}
