#ifndef _MENU_FIELD_H
#define _MENU_FIELD_H

#include <string>

#include <View.h>

class BMenu;
class BMenuBar;

// A label and, right of the divider, a box that opens a menu: in radio
// mode with its label taken from the marked item, the box shows the
// current choice. The field owns the menu.
class BMenuField : public BView {
public:
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, bool fixedSize,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BMenuField() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void GetPreferredSize(float* width, float* height) override;
	void ResizeToPreferred() override;

	BMenu* Menu() const;
	BMenuBar* MenuBar() const;

	virtual void SetLabel(const char* label);
	const char* Label() const;
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

	// The x coordinate, in the field's own, where the box begins.
	void SetDivider(float divider);
	float Divider() const;

private:
	void _Init(BMenu* menu, bool fixedSize);
	void _LayoutBar();

	std::string fLabel;
	BMenu* fMenu;
	BMenuBar* fMenuBar;
	float fDivider;
	bool fFixedSize;
	bool fEnabled;
};

#endif
