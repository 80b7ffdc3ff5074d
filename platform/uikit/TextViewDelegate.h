#pragma once
// What a text view asks and tells its delegate, in the order TextInputView describes. Held
// weakly: the view never calls a delegate that is gone.
#include "platform/uikit/TextRange.h"

#include <QString>
#include <memory>

namespace ui {

class TextView;

class TextViewDelegate
{
public:
    TextViewDelegate() = default;
    TextViewDelegate(const TextViewDelegate &) { }
    TextViewDelegate &operator=(const TextViewDelegate &) { return *this; }
    virtual ~TextViewDelegate() = default;
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    virtual bool textViewShouldBeginEditing(TextView *textView) { return true; }
    virtual void textViewDidBeginEditing(TextView *textView) { }
    virtual bool textViewShouldEndEditing(TextView *textView) { return true; }
    virtual void textViewDidEndEditing(TextView *textView) { }
    // Typing "\n" asks with that replacement; a refusal puts the text back as it was.
    virtual bool textViewShouldChangeTextInRange(
        TextView *textView, const TextRange &range, const QString &text)
    {
        return true;
    }
    virtual void textViewDidChangeSelection(TextView *textView) { }
    virtual void textViewDidChange(TextView *textView) { }

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

} // namespace ui
