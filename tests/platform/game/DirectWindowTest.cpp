#include <DirectWindow.h>

#include <string.h>

#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <InterfaceDefs.h>
#include <OS.h>
#include <Screen.h>

#include "Look.h"
#include "ServerTesting.h"


namespace {

const rgb_color kMagenta = { 255, 0, 255, 255 };

struct Notice {
	uint32 state;
	clipping_rect bounds;
	BRegion clip;
	status_t clippingStatus;
	uint32 bitsPerPixel;
	bool bitsInArea;
};


// Keeps every notice, paints its content magenta on a start, and can be
// made to wait inside DirectConnected.
class RecordingDirectWindow : public BDirectWindow {
public:
	RecordingDirectWindow(BRect frame)
		: BDirectWindow(frame, "Direct", B_TITLED_WINDOW, 0)
	{
	}

	~RecordingDirectWindow() override { Hide(); }

	void DirectConnected(direct_buffer_info* info) override
	{
		Notice notice;
		notice.state = info->buffer_state;
		notice.bounds = info->window_bounds;
		BPoint origin(info->window_bounds.left, info->window_bounds.top);
		notice.clippingStatus = GetClippingRegion(&notice.clip, &origin);
		notice.bitsPerPixel = info->bits_per_pixel;
		area_info area;
		notice.bitsInArea = get_area_info(area_for(info->bits), &area) == B_OK
			&& (uint8*)info->bits >= (uint8*)area.address
			&& (uint8*)info->bits + info->bytes_per_row <= (uint8*)area.address + area.size;
		// The list and the region agree.
		BRegion list;
		for (uint32 i = 0; i < info->clip_list_count; i++)
			list.Include(info->clip_list[i]);
		BRegion moved = notice.clip;
		moved.OffsetBy(origin);
		EXPECT_EQ(list, moved);

		if ((info->buffer_state & B_DIRECT_MODE_MASK) == B_DIRECT_START
			&& info->pixel_format == B_RGB32) {
			for (uint32 i = 0; i < info->clip_list_count; i++) {
				const clipping_rect& rect = info->clip_list[i];
				for (int32 y = rect.top; y <= rect.bottom; y++) {
					uint32* row = (uint32*)((uint8*)info->bits + y * info->bytes_per_row);
					for (int32 x = rect.left; x <= rect.right; x++)
						row[x] = 0xffff00ff;
				}
			}
		}
		{
			std::lock_guard<std::mutex> lock(fLock);
			fNotices.push_back(notice);
		}
		if (holdModify && (info->buffer_state & B_DIRECT_MODE_MASK) == B_DIRECT_MODIFY) {
			entered.release();
			proceed.acquire();
		}
	}

	std::vector<Notice> Take()
	{
		std::lock_guard<std::mutex> lock(fLock);
		std::vector<Notice> notices;
		notices.swap(fNotices);
		return notices;
	}

	bool holdModify = false;
	std::binary_semaphore entered { 0 };
	std::binary_semaphore proceed { 0 };

private:
	std::mutex fLock;
	std::vector<Notice> fNotices;
};


class DirectWindowTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_EQ(B_OK, ServerTesting::Start("640x480x32")); }
	void TearDown() override { ServerTesting::Stop(); }

	static void Quit(BWindow* window)
	{
		if (window->Lock())
			window->Quit();
	}
};


TEST_F(DirectWindowTest, NoticesInOrderWithTheirFlags)
{
	const uint32 kStartFlags = B_BUFFER_MOVED | B_BUFFER_RESIZED | B_CLIPPING_MODIFIED;
	RecordingDirectWindow* window = new RecordingDirectWindow(BRect(100, 100, 299, 199));
	BWindow* cover = new BWindow(BRect(250, 150, 399, 249), "Cover", B_TITLED_WINDOW, 0);

	struct Step {
		const char* name;
		std::function<void()> action;
		std::vector<uint32> states;
	};
	const std::vector<Step> kSteps = {
		{ "show", [&] { window->Show(); }, { B_DIRECT_START | kStartFlags } },
		{ "move", [&] { window->MoveTo(120, 110); },
			{ B_DIRECT_MODIFY | B_BUFFER_MOVED | B_CLIPPING_MODIFIED } },
		{ "resize", [&] { window->ResizeTo(299, 149); },
			{ B_DIRECT_MODIFY | B_BUFFER_RESIZED | B_CLIPPING_MODIFIED } },
		{ "same place", [&] { window->MoveTo(120, 110); }, {} },
		{ "cover", [&] { cover->Show(); }, { B_DIRECT_MODIFY | B_CLIPPING_MODIFIED } },
		{ "uncover", [&] { cover->Hide(); }, { B_DIRECT_MODIFY | B_CLIPPING_MODIFIED } },
		{ "workspace away", [&] { activate_workspace(1); }, { B_DIRECT_STOP } },
		{ "workspace back", [&] { activate_workspace(0); }, { B_DIRECT_START | kStartFlags } },
		{ "mode change", [&] { set_screen_space(0, B_16_BIT_800x600, false); },
			{ B_DIRECT_STOP, B_DIRECT_START | kStartFlags | B_BUFFER_RESET } },
		{ "hide", [&] { window->Hide(); }, { B_DIRECT_STOP } },
		{ "hidden move", [&] { window->MoveTo(10, 10); }, {} },
		{ "show again", [&] { window->Show(); }, { B_DIRECT_START | kStartFlags } },
		{ "minimize", [&] { window->Minimize(true); }, { B_DIRECT_STOP } },
		{ "restore", [&] { window->Minimize(false); }, { B_DIRECT_START | kStartFlags } },
	};
	for (const Step& step : kSteps) {
		SCOPED_TRACE(step.name);
		step.action();
		std::vector<Notice> notices = window->Take();
		ASSERT_EQ(step.states.size(), notices.size());
		for (size_t i = 0; i < notices.size(); i++) {
			EXPECT_EQ(step.states[i], notices[i].state);
			EXPECT_EQ(B_OK, notices[i].clippingStatus);
			EXPECT_TRUE(notices[i].bitsInArea);
		}
	}

	// The clip list after the cover: the content minus the cover's window.
	window->MoveTo(100, 100);
	window->ResizeTo(199, 99);
	window->Take();
	cover->Show();
	std::vector<Notice> notices = window->Take();
	ASSERT_EQ(1u, notices.size());
	EXPECT_FALSE(notices[0].clip.Contains(160, 60));
	EXPECT_TRUE(notices[0].clip.Contains(10, 10));
	EXPECT_EQ(16u, notices[0].bitsPerPixel);

	Quit(cover);
	Quit(window);
}


TEST_F(DirectWindowTest, ClippingOnlyDuringTheNotice)
{
	RecordingDirectWindow* window = new RecordingDirectWindow(BRect(100, 100, 299, 199));
	window->Show();
	BRegion region;
	EXPECT_NE(B_OK, window->GetClippingRegion(&region));
	Quit(window);
}


TEST_F(DirectWindowTest, ChangesWaitForTheNotice)
{
	RecordingDirectWindow* window = new RecordingDirectWindow(BRect(100, 100, 199, 199));
	window->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_EQ(kMagenta, ServerTesting::PixelAt(150, 150));

	window->holdModify = true;
	std::thread mover([window] { window->MoveTo(300, 250); });
	window->entered.acquire();
	// The server is idle with the notice outstanding: the window is still
	// where it was, and nothing has been drawn over its old place.
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_EQ(BRect(100, 100, 199, 199), window->Frame());
	EXPECT_EQ(kMagenta, ServerTesting::PixelAt(150, 150));
	window->proceed.release();
	mover.join();
	window->holdModify = false;
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_EQ(BRect(300, 248, 399, 347).left, window->Frame().left);
	EXPECT_EQ(kDesktopColor, ServerTesting::PixelAt(150, 150));
	Quit(window);
}


TEST_F(DirectWindowTest, ANoticeThatNeverReturnsIsGivenUp)
{
	RecordingDirectWindow* window = new RecordingDirectWindow(BRect(100, 100, 199, 199));
	window->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());

	window->holdModify = true;
	// Returns, after the server's limit, although DirectConnected has not.
	window->MoveTo(300, 250);
	EXPECT_TRUE(window->entered.try_acquire());
	EXPECT_EQ(300, window->Frame().left);

	// The server goes on serving everyone else.
	BWindow* other = new BWindow(BRect(20, 300, 119, 399), "Other", B_TITLED_WINDOW, 0);
	other->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	ASSERT_TRUE(other->Lock());
	other->MoveTo(40, 320);
	EXPECT_EQ(40, other->Frame().left);
	other->Unlock();

	// The late return leaves the window usable and able to quit.
	window->holdModify = false;
	window->proceed.release();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	Quit(other);
	Quit(window);
}


TEST_F(DirectWindowTest, QuittingStopsDirectAccessFirst)
{
	RecordingDirectWindow* window = new RecordingDirectWindow(BRect(100, 100, 199, 199));
	window->Show();
	window->Take();
	std::vector<Notice> notices;
	// The stop arrives while the window is still there to record it.
	ASSERT_TRUE(window->Lock());
	window->Hide();
	notices = window->Take();
	window->Quit();
	ASSERT_EQ(1u, notices.size());
	EXPECT_EQ((uint32)B_DIRECT_STOP, notices[0].state);
}

}
