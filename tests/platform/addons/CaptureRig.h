#ifndef _CAPTURE_RIG_H
#define _CAPTURE_RIG_H

#include <functional>
#include <string>

#include <GraphicsDefs.h>
#include <MediaDefs.h>
#include <MediaNode.h>
#include <OS.h>

class BBufferGroup;
class BDiscreteParameter;
class BMediaRoster;
class BParameter;
class BParameterWeb;
class BRegion;
class TestConsumer;

// A capture node under test, connected to a consumer whose one buffer lies
// in an area of the rig's own with guard bytes right of every line: the
// pixels the node wrote can be read back, and a write outside the picture
// shows. Parameters are set and read through the web the roster hands out.
class CaptureRig {
public:
	static const uint8 kUntouched = 0xa5;

	CaptureRig(BMediaRoster* roster, const media_node& producer);
	~CaptureRig();

	// Each of these returns false, after a test failure, when it fails.
	// A new connection shows black until the first frame: Connect() waits
	// for that picture, checks it, and wipes it, so that a test sees only
	// what frames paint and counts only the buffers sent after it.
	bool Connect(color_space space, uint32 width, uint32 height);
	bool Clip(const BRegion& visible);
	bool Start();
	// Until a buffer comes that the consumer did not have at the call.
	bool WaitForFrame(bigtime_t timeout = 30000000)
	{
		return WaitForFrameAfter(Received(), timeout);
	}
	// Until the consumer has received more than `count` buffers.
	bool WaitForFrameAfter(int32 count, bigtime_t timeout = 30000000);
	// Until the consumer has given its one buffer back, so that the producer
	// gets it at once for the next frame.
	bool WaitUntilBufferIsBack();
	// Calls `watcher` with each buffer as it arrives, before it is given
	// back: it may read the pixels the producer painted into it.
	void WatchBuffers(std::function<void()> watcher);
	// Makes every pixel untouched again, while the producer paints nothing.
	void Wipe();
	// The start time of the last buffer the consumer received.
	bigtime_t LastStartTime() const;
	void Disconnect();

	int32 Received() const;
	color_space Space() const { return fSpace; }
	uint32 Width() const { return fWidth; }
	const uint8* Pixel(int32 x, int32 y) const;
	bool Untouched(int32 x, int32 y) const;
	rgb_color ColorAt(int32 x, int32 y) const;
	TestConsumer* Consumer() const { return fConsumer; }

	// The id of the parameter named `name`, -1 when there is none.
	int32 ParameterNamed(const char* name);
	// The value of the item named `name` of discrete parameter `id`.
	int32 ItemNamed(int32 id, const char* name);
	int32 CountItems(int32 id);
	// The item chosen of discrete parameter `id`, -1 when it cannot be read.
	int32 ChosenItem(int32 id);
	bool GetValue(int32 id, void* value, size_t* size);
	bool SetParameter(int32 id, const void* value, size_t size);
	bool Choose(int32 id, int32 value) { return SetParameter(id, &value, sizeof(value)); }

private:
	BParameter* _Find(BParameterWeb* web, int32 id) const;
	void _WithDiscrete(int32 id, const std::function<void(BDiscreteParameter*)>& use);

	BMediaRoster* fRoster;
	media_node fProducer;
	TestConsumer* fConsumer;
	BBufferGroup* fGroup;
	area_id fArea;
	uint8* fBits;
	color_space fSpace;
	uint32 fWidth;
	uint32 fHeight;
	uint32 fStride;
	size_t fSize;
	// The buffers received before Connect() returned.
	int32 fReceivedBefore;
	media_output fOutput;
	media_input fInput;
	bool fConnected;
};

#endif
