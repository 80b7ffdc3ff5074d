#pragma once
// What a text field asks and tells its delegate, in the order TextInputView describes, plus
// Return and the clear button. Held weakly: the field never calls a delegate that is gone.
#include "platform/uikit/TextRange.h"

#include <QString>
#include <memory>

namespace ui {

class TextField;

class TextFieldDelegate
{
public:
    TextFieldDelegate() = default;
    TextFieldDelegate(const TextFieldDelegate &) { }
    TextFieldDelegate &operator=(const TextFieldDelegate &) { return *this; }
    virtual ~TextFieldDelegate() = default;
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    virtual bool textFieldShouldBeginEditing(TextField *textField) { return true; }
    virtual void textFieldDidBeginEditing(TextField *textField) { }
    virtual bool textFieldShouldEndEditing(TextField *textField) { return true; }
    virtual void textFieldDidEndEditing(TextField *textField) { }
    virtual bool textFieldShouldChangeCharactersInRange(
        TextField *textField, const TextRange &range, const QString &replacement)
    {
        return true;
    }
    virtual void textFieldDidChangeSelection(TextField *textField) { }
    virtual void textFieldDidChange(TextField *textField) { }
    // Return was pressed; editing goes on unless the delegate ends it. The answer is the touch
    // interface's and changes nothing here.
    virtual bool textFieldShouldReturn(TextField *textField) { return true; }
    // The clear button was tapped; true empties the field.
    virtual bool textFieldShouldClear(TextField *textField) { return true; }

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

} // namespace ui
