#ifndef CONTROL_LOOK_H
#define CONTROL_LOOK_H

#include <GraphicsDefs.h>
#include <Rect.h>

class BFont;
class BView;

// What the controls, menus and alerts share of the look: their colours and
// the few shapes they all draw.
namespace BPrivate {

const rgb_color kControlShine = { 255, 255, 255, 255 };
const rgb_color kControlShadow = { 152, 152, 152, 255 };
const rgb_color kControlDark = { 96, 96, 96, 255 };
const rgb_color kControlFill = { 232, 232, 232, 255 };
const rgb_color kControlPressed = { 184, 184, 184, 255 };
const rgb_color kDisabledText = { 144, 144, 144, 255 };
const rgb_color kMenuColor = { 216, 216, 216, 255 };
const rgb_color kMenuSelectedColor = { 168, 168, 168, 255 };
const rgb_color kFocusColor = { 0, 0, 229, 255 };

// The height of one line of text in font, whole pixels, and where its
// baseline sits below the line's top.
float LineHeight(const BFont& font);
float Baseline(const BFont& font);

// A raised (or, pressed, sunken) frame just inside rect.
void DrawBevel(BView* view, BRect rect, bool pressed);

// A check mark filling about rect.
void DrawCheckMark(BView* view, BRect rect, rgb_color color);

}

#endif
