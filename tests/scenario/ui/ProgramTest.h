#ifndef VIX2_TESTS_PROGRAM_TEST_H
#define VIX2_TESTS_PROGRAM_TEST_H

#include <gtest/gtest.h>

#include <InterfaceDefs.h>
#include <MediaNode.h>
#include <Messenger.h>
#include <Rect.h>
#include <Window.h>

#include "ProgramRun.h"
#include "WindowServer.h"

class BApplication;
class BMenu;
class BWindow;
class Vix2Window;

// The whole program against the headless screen, main() and all, with the
// default video input chosen and its live picture shown: the test drives it
// with input at points of the screen and reads back what it shows.
class ProgramTest : public testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	// The screen and the modes the display offers; call before Start().
	virtual ServerSettings Settings();
	// Runs the program until the live picture shows in its video window.
	void Start();
	// Waits for the program to end; what main() returns.
	int WaitForExit();

	BApplication* Application() { return fRun.Application(); }
	Vix2Window* VideoWindow() { return fWindow; }
	// Read with the window locked, as its thread changes them.
	window_feel Feel();
	window_look Look();
	BPoint PictureCentre();

	// Frames go on landing in what is visible of the window, wherever it
	// is; a picture that stops fails the test where it stopped.
	void ExpectLivePicture(const char* step);
	// The producer is connected at this size in pixels.
	void WaitForConnection(uint32 width, uint32 height);
	void ConnectedSize(uint32* width, uint32* height);

	// A press and release at where with buttons; the open menu, or null.
	BMenu* OpenMenu(BPoint where, uint32 buttons = B_SECONDARY_MOUSE_BUTTON);
	// The open context menu, or null.
	BMenu* OpenedMenu();
	// Opens the menu over the picture and clicks the item; then, unless the
	// choice ends the program, waits until the menu has gone and the screen
	// has settled.
	void Choose(const char* label, bool settle = true);
	void ClickItem(BMenu* menu, const char* label, bool settle = true);
	struct ItemState {
		bool marked;
		bool enabled;
	};
	ItemState StateOf(BMenu* menu, const char* label);
	void CloseMenu(BMenu* menu);

	// Waits until the window is shown, full screen or not.
	void WaitForFullScreen(bool fullScreen);
	// Waits until the window's frame is frame, or says what it is.
	void ExpectFrame(BRect frame, const char* step);

	ProgramRun fRun;
	BMessenger fApplicationMessenger;
	Vix2Window* fWindow = nullptr;
	int32 fShots = 0;
};

#endif
