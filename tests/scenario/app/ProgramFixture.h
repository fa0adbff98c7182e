#ifndef PROGRAM_FIXTURE_H
#define PROGRAM_FIXTURE_H

#include <errno.h>
#include <math.h>
#include <string.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <MediaRoster.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Region.h>
#include <View.h>
#include <Window.h>

#include "AlertView.h"
#include "FrameBufferWatch.h"
#include "MediaServer.h"
#include "ProgramRun.h"
#include "ServerTesting.h"
#include "WaitUntil.h"

// The whole program on the headless screen with the real media server, and
// what its tests do as a user would: choose, press, look at the picture.

inline const char* const kDefaultInput = "Test Pattern";
inline const char* const kOtherProducer = "Test Pattern (Ramps)";


inline BPoint
Centre(BRect frame)
{
	return BPoint(floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2));
}


// The text an alert shows, its lines joined by blanks; lock the alert.
inline std::string
AlertText(BAlert* alert)
{
	std::string text;
	if (auto* view = dynamic_cast<BPrivate::AlertView*>(alert->ChildAt(0))) {
		for (const std::string& line : view->Lines())
			text += (text.empty() ? "" : " ") + line;
	}
	return text;
}


// Depth first, the first view of that name and class.
template <typename ViewClass>
ViewClass*
FindChild(BView* parent, const char* name)
{
	for (int32 i = 0; i < parent->CountChildren(); i++) {
		BView* child = parent->ChildAt(i);
		ViewClass* match = dynamic_cast<ViewClass*>(child);
		if (match != nullptr && strcmp(child->Name(), name) == 0)
			return match;
		if (ViewClass* found = FindChild<ViewClass>(child, name))
			return found;
	}
	return nullptr;
}


class ProgramTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The Deskbar names the program as it does when vix2 runs by itself.
		program_invocation_short_name = const_cast<char*>("vix2");
		ASSERT_EQ(ServerTesting::Start("1024x768x32"), B_OK);
	}

	void TearDown() override
	{
		fProgram.reset();
		BPrivate::MediaServer::ResetForTesting("running");
		ServerTesting::Stop();
	}

	// The media server in state, then the program.
	void StartProgram(const char* state = "running")
	{
		BPrivate::MediaServer::ResetForTesting(state);
		if (strcmp(state, "running") == 0) {
			status_t error;
			ASSERT_NE(BMediaRoster::Roster(&error), nullptr);
		}
		fProgram = std::make_unique<ProgramRun>();
		fProgram->Start();
		ASSERT_NE(fProgram->Application(), nullptr);
	}

	BWindow* WaitForSelection()
	{
		BWindow* window = fProgram->WaitForWindow("Select Node");
		EXPECT_NE(window, nullptr);
		if (window != nullptr)
			fSelectionThread = ProgramRun::ThreadOf(window);
		return window;
	}

	// Once the selection window has gone, shown or not: the consumer is
	// made after it.
	BWindow* WaitForVideo()
	{
		ProgramRun::WaitForWindowToGo(fSelectionThread);
		fSelectionThread = -1;
		WaitUntil([&] {
			return ScenarioMedia::LiveNode("Vix2Consumer") != media_node::null
				|| fProgram->HasEnded();
		});
		BWindow* window = fProgram->WaitForWindow("Vix2");
		EXPECT_NE(window, nullptr);
		return window;
	}

	// A press on the menu field opens its menu; a press on the item
	// chooses it. Unless the choice rebuilds the window, the field then
	// shows it.
	void ChooseFromMenuField(
		BWindow* window, BMenuField* field, const char* label, bool rebuilds = false)
	{
		ASSERT_TRUE(window->Lock());
		BMenuBar* bar = field->MenuBar();
		BPoint box = Centre(bar->ConvertToScreen(bar->Bounds()));
		BMenu* menu = field->Menu();
		window->Unlock();

		ServerTesting::Click(box);
		WaitUntil([&] { return menu->IsOpen(); });
		BWindow* menuWindow = menu->Window();
		ASSERT_NE(menuWindow, nullptr);
		ASSERT_TRUE(menuWindow->Lock());
		BPoint where;
		for (int32 i = 0; i < menu->CountItems(); i++) {
			BMenuItem* item = menu->ItemAt(i);
			if (item->Label() != nullptr && strcmp(item->Label(), label) == 0)
				where = Centre(menu->ConvertToScreen(item->Frame()));
		}
		thread_id menuThread = menuWindow->Thread();
		menuWindow->Unlock();
		ASSERT_NE(where, BPoint());
		ServerTesting::Click(where);
		// Closed, and gone from the screen: nothing covers the window.
		ProgramRun::WaitForWindowToGo(menuThread);
		WaitUntil([&] {
			BRegion covered(window->Frame());
			BRegion visible = ServerTesting::VisibleRegion(window);
			covered.Exclude(&visible);
			return covered.CountRects() == 0;
		});
		if (rebuilds)
			return;
		// The field shows the choice: its window has taken it.
		WaitUntil([&] {
			bool shown = false;
			if (window->Lock()) {
				BMenuItem* marked = menu->FindMarked();
				shown = marked != nullptr && strcmp(marked->Label(), label) == 0;
				window->Unlock();
			}
			return shown;
		});
	}

	void PressButton(BWindow* window, BButton* button)
	{
		ASSERT_TRUE(window->Lock());
		BPoint where = Centre(button->ConvertToScreen(button->Bounds()));
		window->Unlock();
		ServerTesting::Click(where);
	}

	// The producer paints: the picture in the window's visible content
	// changes, frame after frame.
	void ExpectLivePicture(BWindow* window)
	{
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		PixelBuffer screen = ServerTesting::FrameBuffer();
		BRegion visible = ServerTesting::VisibleRegion(window);
		ASSERT_GT(visible.CountRects(), 0);
		uint64 last = FrameBufferWatch::Checksum(screen, visible);
		for (int32 frames = 0; frames < 3; frames++) {
			WaitUntil([&] { return FrameBufferWatch::Checksum(screen, visible) != last; });
			last = FrameBufferWatch::Checksum(screen, visible);
		}
	}

	// The live source of that name, once the application has made it,
	// connected at that size.
	void ExpectConnectedAt(const char* name, uint32 width, uint32 height)
	{
		media_node producer;
		WaitUntil([&] { return (producer = ScenarioMedia::LiveNode(name)) != media_node::null; });
		ExpectConnectedAt(producer, width, height);
	}

	void ExpectConnectedAt(const media_node& producer, uint32 width, uint32 height)
	{
		media_format format;
		WaitUntil([&] {
			return ScenarioMedia::ConnectedFormat(producer, &format)
				&& format.u.raw_video.display.line_width == width
				&& format.u.raw_video.display.line_count == height;
		});
	}

	void PostToApplication(BMessage* message)
	{
		ASSERT_EQ(fProgram->Application()->PostMessage(message), B_OK);
	}

	// The close box of the video window, as a user ends the program.
	int32 CloseVideoWindow(BWindow* window)
	{
		ServerTesting::Click(ProgramRun::CloseBox(window));
		return fProgram->Wait();
	}

	std::unique_ptr<ProgramRun> fProgram;
	thread_id fSelectionThread = -1;
};


#endif
