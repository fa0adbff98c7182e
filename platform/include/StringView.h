/*
 * A view that keeps a string and its alignment as its only state of its own, and overrides the
 * attach, draw and preferred-size hooks of BView.
 */
#ifndef _STRING_VIEW_H
#define _STRING_VIEW_H

#include <string>

#include <View.h>

// One line of text on the panel.
class BStringView : public BView {
public:
	BStringView(BRect frame, const char* name, const char* text,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
	~BStringView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void GetPreferredSize(float* width, float* height) override;

	void SetText(const char* text);
	const char* Text() const;
	void SetAlignment(alignment flag);
	alignment Alignment() const;

private:
	// Being a std::string, this holds the characters themselves, not the pointer a caller passed
	// in.
	std::string fText;
	alignment fAlignment;
};

#endif
