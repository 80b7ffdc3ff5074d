#pragma once
// What a gesture recognizer asks its delegate. Every answer has the touch interface's default.
// The delegate is not owned: it clears itself (setDelegate(nullptr)) before it goes away.
namespace ui {

class GestureRecognizer;
class Touch;

class GestureRecognizerDelegate
{
public:
    virtual ~GestureRecognizerDelegate() = default;
    // Asked when the recognizer is about to leave Possible for Began (or Ended, when discrete).
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer *recognizer) { return true; }
    // Asked for every touch that begins; false hides that touch from the recognizer.
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer *recognizer, Touch *touch)
    {
        return true;
    }
    // Either recognizer's delegate answering true lets both recognize together.
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(
        GestureRecognizer *recognizer, GestureRecognizer *other)
    {
        return false;
    }
    // Failure requirements decided per sequence, besides requireGestureRecognizerToFail.
    virtual bool gestureRecognizerShouldRequireFailureOf(
        GestureRecognizer *recognizer, GestureRecognizer *other)
    {
        return false;
    }
    virtual bool gestureRecognizerShouldBeRequiredToFailBy(
        GestureRecognizer *recognizer, GestureRecognizer *other)
    {
        return false;
    }
};

} // namespace ui
