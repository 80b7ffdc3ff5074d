#pragma once
// The blurred copy of a picture that hides what it shows while keeping its colours: the reader's
// study cover over a page and the flashcard masks use it.
//
// The copy goes through a JPEG of the lowest quality first: that already destroys text, so a cheap
// box blur is enough to hide what is left.
//
// Thread contract: any thread; both operations touch nothing but their image.
#include <QImage>

class BlurredCopy
{
public:
    // JPEG quality of the copy the blur starts from (Qt's 0..100; 0.01 on a 0..1 scale).
    static constexpr int kJpegQuality = 1;
    // Radius in pixels of a blur of strength 1.
    static constexpr int kMaxBlurRadius = 24;

    // The picture through a lowest-quality JPEG, box-blurred with `strength`; keeps its size and
    // device pixel ratio. Null for null.
    static QImage make(const QImage &picture, double strength);
    // A box blur of strength 0 (the image unchanged) to 1 (radius kMaxBlurRadius), horizontal and
    // vertical passes over premultiplied pixels, edges clamped. The result is premultiplied ARGB.
    static QImage boxBlur(const QImage &image, double strength);
};
