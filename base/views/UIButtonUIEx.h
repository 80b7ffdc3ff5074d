#pragma once
// Tool-button images from one named template image, tinted with theme colours read when called.
// A later theme change does not update them: panes call these again on "RefreshTheme".
//   setSimpleImage                 normal: tint; highlighted: mix(tint, white, 0.3); disabled: disable
//   setSimpleImageForDarkBackground the same with the dark-background tint
//   setSimpleImageInverse          normal: white; highlighted: mix(white, tint, 0.3); disabled untouched
//   setSimpleImageForSelect        normal: tint; highlighted: the untinted image's negative over a
//                                  tint background; selected: notebook colour over a tint background
// Selected images are never touched by the first three; a null name clears the images they set.
#include "platform/uikit/Button.h"

#include <QString>

void setSimpleImage(ui::Button &button, const QString &name);
void setSimpleImageForDarkBackground(ui::Button &button, const QString &name);
void setSimpleImageInverse(ui::Button &button, const QString &name);
void setSimpleImageForSelect(ui::Button &button, const QString &name);
