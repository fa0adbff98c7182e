/*
 * Passes frame buffer notices to a window's DirectConnected hook on a thread that belongs to the
 * window. BDirectWindow creates a DirectAccess, starts its thread and registers it with the
 * current ServerLink. DeliverNotice queues a notice and blocks its caller until the thread has
 * dealt with it or the timeout runs out. One mutex guards the queue, the serials and the exit
 * flags, and one condition variable signals both new work and finished work. Full screen mode is
 * separate: it only changes the window's look, feel and frame.
 */
#include <DirectWindow.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include <Autolock.h>
#include <Screen.h>

#include "DirectAccessClient.h"
#include "ServerLink.h"


namespace BPrivate {

// The direct-access thread of one window and the notices waiting for it.
// The thread keeps this object alive, so a DirectConnected that never
// returns cannot leave it with freed state when the window gives up on it.
class DirectAccess : public DirectAccessClient, public std::enable_shared_from_this<DirectAccess> {
public:
	explicit DirectAccess(BDirectWindow* window)
		: fWindow(window),
		  fThread(-1),
		  fNextSerial(1),
		  fDoneSerial(0),
		  fQuitting(false),
		  fExited(false),
		  fCurrent(nullptr)
	{
	}

	status_t Start(const char* title)
	{
		std::string name = std::string("direct ") + (title != nullptr ? title : "");
		// The object owns itself until the new thread takes this reference over, so it cannot be
		// freed between spawning and the thread's first step.
		fSelf = shared_from_this();
		fThread = spawn_thread(&_ThreadEntry, name.c_str(), B_DISPLAY_PRIORITY, this);
		if (fThread < 0) {
			// Without a thread to take the reference, the object would keep itself alive for ever.
			fSelf.reset();
			return fThread;
		}
		return resume_thread(fThread);
	}

	// Ends the thread once it has handled what it was given; a thread stuck
	// in DirectConnected is left to finish on its own.
	void Stop()
	{
		if (fThread < 0)
			return;
		std::unique_lock<std::mutex> lock(fLock);
		// Refuses further notices, while those already queued are still worked off before the
		// thread exits.
		fQuitting = true;
		fChanged.notify_all();
		bool exited = fChanged.wait_for(lock, std::chrono::microseconds(ServerLink::kDirectTimeout),
			[this] { return fExited; });
		// The timeout branch locks fLock again, and a std::mutex must not be locked twice by one
		// thread.
		lock.unlock();
		if (exited) {
			status_t result;
			wait_for_thread(fThread, &result);
		} else {
			fprintf(stderr,
				"vix2: direct window: DirectConnected has not returned; its thread is left "
				"behind\n");
			std::lock_guard<std::mutex> guard(fLock);
			// Jobs still queued are then marked done without calling the window.
			fWindow = nullptr;
		}
		fThread = -1;
	}

	status_t DeliverNotice(const DirectNotice& notice, bigtime_t timeout) override
	{
		std::unique_lock<std::mutex> lock(fLock);
		if (fQuitting || fThread < 0)
			return B_NO_INIT;
		// Serials start at 1 and fDoneSerial at 0, so the first caller waits until fDoneSerial
		// reaches 1. Jobs finish in queue order, so a higher value also means this one is done.
		// After a timeout the job stays queued and is handled later.
		uint64 serial = fNextSerial++;
		fQueue.push_back({ notice, serial });
		fChanged.notify_all();
		bool done = fChanged.wait_for(lock, std::chrono::microseconds(timeout),
			[this, serial] { return fDoneSerial >= serial || fExited; });
		return done ? B_OK : B_TIMED_OUT;
	}

	status_t GetClippingRegion(BRegion* region, BPoint* origin) const
	{
		if (region == nullptr)
			return B_BAD_VALUE;
		const DirectNotice* current = fCurrent;
		// Works only from inside DirectConnected, on the direct thread. Other threads are turned
		// away before the notice is dereferenced.
		if (current == nullptr || find_thread(nullptr) != fThread)
			return B_ERROR;
		*region = current->clip;
		// Makes the region relative to origin: with origin (10, 20), a rectangle starting at (15,
		// 25) then starts at (5, 5).
		if (origin != nullptr)
			region->OffsetBy(-(int32)floorf(origin->x), -(int32)floorf(origin->y));
		return B_OK;
	}

private:
	struct Job {
		DirectNotice notice;
		uint64 serial;
	};

	static int32 _ThreadEntry(void* data)
	{
		DirectAccess* access = (DirectAccess*)data;
		std::shared_ptr<DirectAccess> self = std::move(access->fSelf);
		self->_Run();
		return 0;
	}

	void _Run()
	{
		std::unique_lock<std::mutex> lock(fLock);
		while (true) {
			fChanged.wait(lock, [this] { return fQuitting || !fQueue.empty(); });
			// Quitting alone does not end the loop; the queue must be empty too.
			if (fQueue.empty())
				break;
			Job job = std::move(fQueue.front());
			fQueue.pop_front();
			BDirectWindow* window = fWindow;
			// The hook runs unlocked, so that other notices can be queued and Stop can time out
			// meanwhile.
			lock.unlock();
			if (window != nullptr)
				_Call(window, job.notice);
			lock.lock();
			fDoneSerial = job.serial;
			fChanged.notify_all();
		}
		fExited = true;
		fChanged.notify_all();
	}

	void _Call(BDirectWindow* window, const DirectNotice& notice)
	{
		// The structure already holds one clip rectangle, so three need room for two more. The max
		// keeps an empty region from turning -1 into a huge size.
		int32 count = notice.clip.CountRects();
		size_t size = sizeof(direct_buffer_info)
			+ (size_t)std::max<int32>(0, count - 1) * sizeof(clipping_rect);
		if (fStorage.size() < size)
			fStorage.resize(size);
		memset(fStorage.data(), 0, size);
		direct_buffer_info* info = (direct_buffer_info*)fStorage.data();
		info->buffer_state = (direct_buffer_state)notice.state;
		info->driver_state = notice.modeChanged ? B_MODE_CHANGED : (direct_driver_state)0;
		info->bits = notice.bits;
		info->pci_bits = notice.bits;
		info->bytes_per_row = notice.bytesPerRow;
		info->bits_per_pixel = (uint32)notice.bitsPerPixel;
		info->pixel_format = notice.space;
		info->layout = B_BUFFER_NONINTERLEAVED;
		info->orientation = B_BUFFER_TOP_TO_BOTTOM;
		info->window_bounds = notice.bounds;
		// Edges are inclusive, so right and bottom of -1 describe an empty rectangle.
		info->clip_bounds = count > 0 ? notice.clip.FrameInt() : clipping_rect { 0, 0, -1, -1 };
		info->clip_list_count = (uint32)count;
		for (int32 i = 0; i < count; i++)
			info->clip_list[i] = notice.clip.RectAtInt(i);

		// Points at the caller's job, hence valid only during the hook.
		fCurrent = &notice;
		window->DirectConnected(info);
		fCurrent = nullptr;
	}

	std::mutex fLock;
	std::condition_variable fChanged;
	std::deque<Job> fQueue;
	BDirectWindow* fWindow;
	thread_id fThread;
	uint64 fNextSerial;
	uint64 fDoneSerial;
	bool fQuitting;
	bool fExited;
	std::atomic<const DirectNotice*> fCurrent;
	std::vector<uint8> fStorage;
	std::shared_ptr<DirectAccess> fSelf;
};

}


BDirectWindow::BDirectWindow(
	BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
	: BWindow(frame, title, type, flags, workspace),
	  fFullScreen(false),
	  fWindowedLook(B_TITLED_WINDOW_LOOK),
	  fWindowedFeel(B_NORMAL_WINDOW_FEEL)
{
	_InitDirect();
}


BDirectWindow::BDirectWindow(BRect frame, const char* title, window_look look, window_feel feel,
	uint32 flags, uint32 workspace)
	: BWindow(frame, title, look, feel, flags, workspace),
	  fFullScreen(false),
	  fWindowedLook(B_TITLED_WINDOW_LOOK),
	  fWindowedFeel(B_NORMAL_WINDOW_FEEL)
{
	_InitDirect();
}


BDirectWindow::~BDirectWindow()
{
	_StopDirect();
}


void
BDirectWindow::_InitDirect()
{
	fDirect = std::make_shared<BPrivate::DirectAccess>(this);
	if (fDirect->Start(Title()) != B_OK)
		return;
	// The server gets a bare pointer, which does not keep the object alive.
	if (std::shared_ptr<ServerLink> server = ServerLink::Current())
		server->SetDirectClient(_Token(), fDirect.get());
}


void
BDirectWindow::_StopDirect()
{
	// Direct access ends before the window does.
	_RemoveFromServer();
	if (fDirect)
		fDirect->Stop();
}


void
BDirectWindow::Show()
{
	BWindow::Show();
}


void
BDirectWindow::Hide()
{
	BWindow::Hide();
}


void
BDirectWindow::Quit()
{
	BWindow::Quit();
}


void
BDirectWindow::DirectConnected(direct_buffer_info*)
{
}


status_t
BDirectWindow::GetClippingRegion(BRegion* region, BPoint* origin) const
{
	if (!fDirect)
		return B_NO_INIT;
	return fDirect->GetClippingRegion(region, origin);
}


status_t
BDirectWindow::SetFullScreen(bool enable)
{
	BAutolock lock(this);
	if (!lock.IsLocked())
		return B_ERROR;
	// A repeated enable must not overwrite the saved windowed state with the full screen one.
	if (enable == fFullScreen)
		return B_OK;
	if (enable) {
		fWindowedFrame = Frame();
		fWindowedLook = Look();
		fWindowedFeel = Feel();
		BRect screen = BScreen(this).Frame();
		SetLook(B_NO_BORDER_WINDOW_LOOK);
		SetFeel(B_FLOATING_ALL_WINDOW_FEEL);
		MoveTo(screen.LeftTop());
		// BRect widths are one less than the pixel count, as ResizeTo expects: 640 pixels give
		// 639.
		ResizeTo(screen.Width(), screen.Height());
		Activate();
	} else {
		SetLook(fWindowedLook);
		SetFeel(fWindowedFeel);
		MoveTo(fWindowedFrame.LeftTop());
		ResizeTo(fWindowedFrame.Width(), fWindowedFrame.Height());
	}
	fFullScreen = enable;
	return B_OK;
}


bool
BDirectWindow::IsFullScreen() const
{
	return fFullScreen;
}


bool
BDirectWindow::SupportsWindowMode(screen_id)
{
	return true;
}
