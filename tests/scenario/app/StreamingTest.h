#ifndef STREAMING_TEST_H
#define STREAMING_TEST_H

#include <Looper.h>
#include <Window.h>

#include "KernelCensus.h"
#include "ProgramFixture.h"

// The program streaming its default input into the video window, for
// tests that shake its media graph: what the process holds is counted
// before the screen, the media server and the program start, so that a
// test can check that it holds that again after them all.
class StreamingTest : public ProgramTest {
protected:
	void SetUp() override;

	// The media server running, then the program; the default input is
	// chosen and streams into the video window.
	BWindow* StartStreaming();

	// The looper answers: it has handled every message sent to it before.
	static void ExpectAnswers(BLooper* looper);

	// Nothing reaches the screen outside the window's visible content, for
	// as long as a few frames take (or half a second for a connection that
	// shows nothing).
	void ExpectNothingOutside(BWindow* video);

	// Threads and ports end a little after what owned them has said it is
	// done; five seconds is far more than that takes.
	static void ExpectCensusBackTo(const BPrivate::KernelCensus& expected, const char* when);

	// The program quits with 0, and then nothing is left.
	void ExpectQuitAndNothingLeft();
	// The program has ended: after the media server and the screen, the
	// process holds what it held before the test.
	void ExpectNothingLeft();

	BPrivate::KernelCensus fBeforeEverything;
};

#endif
