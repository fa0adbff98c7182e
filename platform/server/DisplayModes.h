#ifndef DISPLAY_MODES_H
#define DISPLAY_MODES_H

#include <string>
#include <vector>

#include <Accelerant.h>
#include <GraphicsDefs.h>

// The display modes the simulated screen offers and the one it starts in,
// read from VIX2_MODES and VIX2_SCREEN. A value object: build one, then read
// it from any thread.
class DisplayModes {
public:
	// Rows of the frame buffer start on this many bytes.
	static constexpr int32 kRowAlignment = 64;

	// The default list and starting mode.
	DisplayModes();

	// From the two settings' texts; a null or empty text stands for the
	// default. Bad entries are skipped and listed in Errors().
	static DisplayModes FromSettings(const char* modes, const char* screen);

	int32 CountModes() const { return (int32)fModes.size(); }
	const display_mode& ModeAt(int32 index) const { return fModes[index]; }
	const std::vector<display_mode>& Modes() const { return fModes; }
	const display_mode& InitialMode() const { return fInitialMode; }

	// The offered mode of that size and colour space.
	status_t Find(int32 width, int32 height, color_space space, display_mode* mode) const;
	bool IsOffered(const display_mode& mode) const;

	// Problems met while reading the settings, one line each.
	const std::vector<std::string>& Errors() const { return fErrors; }

	// "WIDTHxHEIGHTxDEPTH" with depth 32, 16, 15 or 8.
	static status_t ParseMode(const char* text, display_mode* mode);
	// A complete mode record with plausible 60 Hz timing.
	static display_mode MakeMode(int32 width, int32 height, color_space space);
	// The bytes of one row of the frame buffer: width times pixel size,
	// rounded up to the row alignment. Callers must use this, never assume
	// width times pixel size.
	static int32 BytesPerRow(const display_mode& mode, int32 alignment = kRowAlignment);
	// The depth a mode is named by (32, 16, 15 or 8), not a pixel's size:
	// that is PixelFormat::BytesPerPixel().
	static int32 Depth(color_space space);
	// The mode an old screen-space constant stands for (one bit only).
	static status_t ModeForScreenSpace(uint32 space, display_mode* mode);
	static bool SameMode(const display_mode& a, const display_mode& b);

	static constexpr int32 kMaxDimension = 8192;

private:
	void _Parse(const char* modes, const char* screen);
	void _AddDefaults();

	std::vector<display_mode> fModes;
	display_mode fInitialMode;
	std::vector<std::string> fErrors;
};

#endif
