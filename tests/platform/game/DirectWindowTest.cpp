#include <DirectWindow.h>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <InterfaceDefs.h>
#include <OS.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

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

	std::atomic<bool> holdModify { false };
	std::binary_semaphore entered { 0 };
	std::binary_semaphore proceed { 0 };

private:
	std::mutex fLock;
	std::vector<Notice> fNotices;
};


// The colour a PaintingDirectWindow gives the pixel at (x, y) of a content
// whose top-left corner is at corner: a pattern of its own, so that a pixel
// tells whose it is and whether it sits where the picture puts it.
uint32
PatternPixel(int32 x, int32 y, const clipping_rect& corner)
{
	return 0xff00c000 | (uint32)((x - corner.left) & 0xff) << 16
		| (uint32)((y - corner.top) & 0xff);
}


// Paints its clip at every notice and never otherwise, as a paused video
// would. Inside each notice, while another window goes on drawing, it
// checks that what the notice takes away is still as it left it, that on
// a move its picture has come along, and that nobody draws over what the
// notice gives it.
class PaintingDirectWindow : public BDirectWindow {
public:
	PaintingDirectWindow(BRect frame, std::function<void()> letOthersDraw)
		: BDirectWindow(frame, "Painting", B_TITLED_WINDOW, 0),
		  fLetOthersDraw(std::move(letOthersDraw))
	{
	}

	~PaintingDirectWindow() override { Hide(); }

	void DirectConnected(direct_buffer_info* info) override
	{
		if (info->pixel_format != B_RGB32)
			return;
		bool moved = (info->buffer_state & B_BUFFER_MOVED) != 0;
		BRegion clip;
		if ((info->buffer_state & B_DIRECT_MODE_MASK) != B_DIRECT_STOP) {
			for (uint32 i = 0; i < info->clip_list_count; i++)
				clip.Include(info->clip_list[i]);
		}
		// Once the content moves, none of the old pixels is its own any more.
		BRegion taken = fOwned;
		if (!moved)
			taken.Exclude(&clip);
		_Expect(info, taken, fOwnedBounds, "taken, as the notice begins");
		if (moved) {
			BRegion along = fPicture;
			along.OffsetBy(info->window_bounds.left - fPictureBounds.left,
				info->window_bounds.top - fPictureBounds.top);
			along.IntersectWith(&clip);
			_Expect(info, along, info->window_bounds, "moved along with the window");
		}

		_Paint(info, clip);
		fLetOthersDraw();
		_Expect(info, taken, fOwnedBounds, "taken, while the notice lasts");
		_Expect(info, clip, info->window_bounds, "given, while the notice lasts");

		fOwned = clip;
		fOwnedBounds = info->window_bounds;
		if (clip.CountRects() > 0) {
			fPicture = clip;
			fPictureBounds = info->window_bounds;
		}
		std::lock_guard<std::mutex> lock(fLock);
		fStates.push_back(info->buffer_state);
	}

	std::string Faults()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fFaults;
	}

	std::vector<uint32> TakeStates()
	{
		std::lock_guard<std::mutex> lock(fLock);
		std::vector<uint32> states;
		states.swap(fStates);
		return states;
	}

private:
	void _Paint(direct_buffer_info* info, const BRegion& clip)
	{
		for (int32 i = 0; i < clip.CountRects(); i++) {
			clipping_rect rect = clip.RectAtInt(i);
			for (int32 y = rect.top; y <= rect.bottom; y++) {
				uint32* row = (uint32*)((uint8*)info->bits + y * info->bytes_per_row);
				for (int32 x = rect.left; x <= rect.right; x++)
					row[x] = PatternPixel(x, y, info->window_bounds);
			}
		}
	}

	// Notes the first pixel of region that is not the pattern.
	void _Expect(direct_buffer_info* info, const BRegion& region, const clipping_rect& corner,
		const char* what)
	{
		for (int32 i = 0; i < region.CountRects(); i++) {
			clipping_rect rect = region.RectAtInt(i);
			for (int32 y = rect.top; y <= rect.bottom; y++) {
				const uint32* row = (const uint32*)((uint8*)info->bits + y * info->bytes_per_row);
				for (int32 x = rect.left; x <= rect.right; x++) {
					if (row[x] == PatternPixel(x, y, corner))
						continue;
					char line[160];
					snprintf(line, sizeof(line), "notice 0x%x, %s: (%d, %d) is 0x%08x\n",
						(unsigned)info->buffer_state, what, (int)x, (int)y, (unsigned)row[x]);
					std::lock_guard<std::mutex> lock(fLock);
					fFaults += line;
					return;
				}
			}
		}
	}

	std::function<void()> fLetOthersDraw;
	BRegion fOwned;
	clipping_rect fOwnedBounds = { 0, 0, -1, -1 };
	BRegion fPicture;
	clipping_rect fPictureBounds = { 0, 0, -1, -1 };
	std::mutex fLock;
	std::string fFaults;
	std::vector<uint32> fStates;
};


// Fills its content red, over and over, from a thread of its own.
class DrawingWindow : public BWindow {
public:
	explicit DrawingWindow(BRect frame)
		: BWindow(frame, "Drawing", B_TITLED_WINDOW, 0),
		  fView(new BView(Bounds(), "red", B_FOLLOW_ALL, B_WILL_DRAW))
	{
		AddChild(fView);
		fView->SetHighColor(255, 0, 0);
	}

	void StartDrawing()
	{
		fDrawer = std::thread([this] {
			while (!fStop) {
				if (!Lock())
					break;
				fView->FillRect(fView->Bounds());
				Unlock();
				fFrames++;
				fFrames.notify_all();
			}
		});
	}

	// Also lets go of whoever waits for frames.
	void StopDrawing()
	{
		fStop = true;
		fDrawer.join();
		fFrames++;
		fFrames.notify_all();
	}

	// Returns once two more frames have been drawn, or the drawing stopped.
	void WaitForTwoFrames()
	{
		int32 start = fFrames;
		for (int32 seen = start; seen < start + 2 && !fStop; seen = fFrames)
			fFrames.wait(seen);
	}

private:
	BView* fView;
	std::thread fDrawer;
	std::atomic<bool> fStop { false };
	std::atomic<int32> fFrames { 0 };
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
		// Everything it showed is taken before the move, its new place given
		// after it.
		{ "move", [&] { window->MoveTo(120, 110); },
			{ B_DIRECT_MODIFY | B_CLIPPING_MODIFIED,
				B_DIRECT_MODIFY | B_BUFFER_MOVED | B_CLIPPING_MODIFIED } },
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
	// Only the first of the move's two notices is held.
	window->holdModify = false;
	window->proceed.release();
	mover.join();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_EQ(BRect(300, 248, 399, 347).left, window->Frame().left);
	EXPECT_EQ(kDesktopColor, ServerTesting::PixelAt(150, 150));
	// The server took the picture along: the window paints on a start only.
	EXPECT_EQ(kMagenta, ServerTesting::PixelAt(350, 300));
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


TEST_F(DirectWindowTest, NoOtherWindowDrawsInWhatANoticeGivesOrHasNotYetTaken)
{
	DrawingWindow* drawing = new DrawingWindow(BRect(200, 100, 399, 299));
	drawing->StartDrawing();
	drawing->Show();
	PaintingDirectWindow* window = new PaintingDirectWindow(
		BRect(60, 150, 259, 349), [drawing] { drawing->WaitForTwoFrames(); });
	window->Show();
	// The drawing window goes in front, then the direct one is raised over
	// it, then moved further onto it, then covered and moved beneath it.
	struct Step {
		const char* name;
		std::function<void()> action;
	};
	const Step kSteps[] = {
		{ "cover", [&] { drawing->Activate(); } },
		{ "raise", [&] { window->Activate(); } },
		{ "move onto", [&] { window->MoveBy(80, 30); } },
		{ "cover again", [&] { drawing->Activate(); } },
		{ "move beneath", [&] { window->MoveBy(-50, -40); } },
	};
	for (const Step& step : kSteps) {
		SCOPED_TRACE(step.name);
		step.action();
		ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
		drawing->WaitForTwoFrames();

		// After the notices too, what is visible of it is all its own.
		PixelBuffer screen = ServerTesting::FrameBuffer();
		BRegion visible = ServerTesting::VisibleRegion(window);
		clipping_rect corner = BRegion::ToClippingRect(window->Frame());
		int32 wrong = 0;
		for (int32 i = 0; i < visible.CountRects(); i++) {
			clipping_rect rect = visible.RectAtInt(i);
			for (int32 y = rect.top; y <= rect.bottom; y++) {
				const uint32* row = (const uint32*)screen.RowAt(y);
				for (int32 x = rect.left; x <= rect.right; x++)
					wrong += row[x] != PatternPixel(x, y, corner);
			}
		}
		EXPECT_EQ(0, wrong);
	}
	EXPECT_EQ("", window->Faults());
	std::vector<uint32> states = window->TakeStates();
	// A move that takes and gives: two notices, the taking one first.
	const std::vector<uint32> kMove = { B_DIRECT_MODIFY | B_CLIPPING_MODIFIED,
		B_DIRECT_MODIFY | B_BUFFER_MOVED | B_CLIPPING_MODIFIED };
	EXPECT_NE(states.end(), std::search(states.begin(), states.end(), kMove.begin(), kMove.end()));

	drawing->StopDrawing();
	Quit(window);
	Quit(drawing);
}


TEST_F(DirectWindowTest, FullScreenTakesTheWholeScreenInFrontAndGivesItBack)
{
	RecordingDirectWindow* window = new RecordingDirectWindow(BRect(100, 100, 299, 199));
	window->Show();
	BWindow* other = new BWindow(BRect(20, 20, 119, 119), "Other", B_TITLED_WINDOW, 0);
	other->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	window->Take();

	ASSERT_EQ(B_OK, window->SetFullScreen(true));
	EXPECT_TRUE(window->IsFullScreen());
	EXPECT_EQ(BRect(0, 0, 639, 479), window->Frame());
	EXPECT_EQ(B_NO_BORDER_WINDOW_LOOK, window->Look());
	// In front of an ordinary window that is activated after it.
	other->Activate();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	std::vector<Notice> notices = window->Take();
	ASSERT_FALSE(notices.empty());
	const Notice& last = notices.back();
	EXPECT_EQ(0, last.bounds.left);
	EXPECT_EQ(639, last.bounds.right);
	EXPECT_EQ(479, last.bounds.bottom);
	EXPECT_EQ(BRegion(BRect(0, 0, 639, 479)), last.clip);

	ASSERT_EQ(B_OK, window->SetFullScreen(false));
	EXPECT_FALSE(window->IsFullScreen());
	EXPECT_EQ(BRect(100, 100, 299, 199), window->Frame());
	EXPECT_EQ(B_TITLED_WINDOW_LOOK, window->Look());
	EXPECT_EQ(B_NORMAL_WINDOW_FEEL, window->Feel());
	Quit(other);
	Quit(window);
}

}
