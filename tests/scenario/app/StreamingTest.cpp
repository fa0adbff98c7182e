/*
 * Starts the program streaming and checks its answers, its drawing and what it leaves behind.
 * SetUp() takes a census of kernel objects before the base fixture starts, and ExpectNothingLeft()
 * compares with it after everything has been shut down. The checks in between poll against
 * deadlines, because frames and ending threads come in their own time.
 */
#include "StreamingTest.h"

#include <Message.h>
#include <Messenger.h>
#include <Region.h>

#include "FrameBufferWatch.h"
#include "MediaServer.h"
#include "ProgramRun.h"
#include "ServerTesting.h"

using BPrivate::KernelCensus;

namespace {

const uint8 kGuard = 0x5a;
const uint32 kPing = 'ping';

} // namespace


void
StreamingTest::SetUp()
{
	// The test's own thread is counted from its first call.
	find_thread(nullptr);
	fBeforeEverything = KernelCensus::Take();
	ProgramTest::SetUp();
}


BWindow*
StreamingTest::StartStreaming()
{
	StartProgram();
	if (WaitForSelection() == nullptr)
		return nullptr;
	ServerTesting::Type("\n");
	BWindow* video = WaitForVideo();
	if (video != nullptr)
		ExpectLivePicture(video);
	return video;
}


void
StreamingTest::ExpectAnswers(BLooper* looper)
{
	// It answers none of its own, so the ping comes back unanswered.
	BMessage reply;
	ASSERT_EQ(BMessenger(looper).SendMessage(kPing, &reply), B_OK);
}


void
StreamingTest::ExpectNothingOutside(BWindow* video)
{
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	BRegion visible = ServerTesting::VisibleRegion(video);
	PixelBuffer screen = ServerTesting::FrameBuffer();
	// Painted before the frames are watched: a later pixel outside that differs from the guard
	// value was drawn by someone.
	FrameBufferWatch::FillOutside(screen, visible, kGuard);
	uint64 last = FrameBufferWatch::Checksum(screen, visible);
	bigtime_t deadline = system_time() + 500000;
	// Each changed checksum of the visible part counts as a frame; two are enough, and a still
	// picture ends the loop after half a second.
	for (int32 frames = 0; frames < 2 && system_time() < deadline;) {
		if (FrameBufferWatch::Checksum(screen, visible) != last) {
			last = FrameBufferWatch::Checksum(screen, visible);
			frames++;
		}
		snooze(1000);
	}
	ASSERT_EQ(FrameBufferWatch::CountChangedOutside(screen, visible, kGuard), 0);
}


void
StreamingTest::ExpectCensusBackTo(const KernelCensus& expected, const char* when)
{
	SCOPED_TRACE(when);
	bigtime_t deadline = system_time() + 5000000;
	while (KernelCensus::Take() != expected && system_time() < deadline)
		snooze(10000);
	// Taken again and compared by kind, so a failure tells which sort of object remains.
	KernelCensus now = KernelCensus::Take();
	EXPECT_EQ(now.threads, expected.threads);
	EXPECT_EQ(now.ports, expected.ports);
	EXPECT_EQ(now.areas, expected.areas);
	EXPECT_EQ(now.semaphores, expected.semaphores);
}


void
StreamingTest::ExpectQuitAndNothingLeft()
{
	BMessage quit(B_QUIT_REQUESTED);
	PostToApplication(&quit);
	EXPECT_EQ(fProgram->Wait(), 0);
	ExpectNothingLeft();
}


void
StreamingTest::ExpectNothingLeft()
{
	// The program goes first, while the media server and the screen it uses are still there; the
	// census comes last.
	fProgram.reset();
	BPrivate::MediaServer::ResetForTesting("running");
	ServerTesting::Stop();
	ExpectCensusBackTo(fBeforeEverything, "after the program");
}
