#ifndef ALERT_VIEW_H
#define ALERT_VIEW_H

#include <string>
#include <vector>

#include <Alert.h>
#include <View.h>

class BFont;

namespace BPrivate {

// The body of an alert: the icon on its darker stripe and the text.
class AlertView : public BView {
public:
	static constexpr float kStripeWidth = 30;
	static constexpr float kIconSize = 32;
	static constexpr float kIconLeft = 18;
	static constexpr float kIconTop = 6;
	static constexpr float kTextLeftWithIcon = 60;
	static constexpr float kMargin = 10;

	AlertView(BRect frame, alert_type type);

	// Breaks text into the lines that fit width: at its line feeds, between
	// words, and inside words wider than a line.
	static std::vector<std::string> WrapText(const BFont& font, const char* text, float width);

	void SetLines(std::vector<std::string> lines, BPoint textOrigin);
	const std::vector<std::string>& Lines() const { return fLines; }
	void Draw(BRect updateRect) override;

private:
	void _DrawIcon(BPoint where);

	alert_type fType;
	std::vector<std::string> fLines;
	BPoint fTextOrigin;
};

}

#endif
