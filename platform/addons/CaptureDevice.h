#ifndef _CAPTURE_DEVICE_H
#define _CAPTURE_DEVICE_H

#include <string>
#include <vector>

#include <SupportDefs.h>

class CaptureDeviceIO;
struct v4l2_event;

struct CaptureFormat {
	uint32 pixelFormat = 0;
	std::string description;
};


struct CaptureSize {
	uint32 width = 0;
	uint32 height = 0;

	bool operator==(const CaptureSize& other) const
	{
		return width == other.width && height == other.height;
	}
};


// Seconds per frame, as a fraction.
struct CaptureInterval {
	uint32 numerator = 0;
	uint32 denominator = 0;

	bool operator==(const CaptureInterval& other) const
	{
		return uint64(numerator) * other.denominator == uint64(other.numerator) * denominator;
	}
	float Rate() const { return numerator == 0 ? 0 : float(denominator) / numerator; }
};


// What the device streams: a pixel format, a size, a frame interval, the
// layout of its buffers, and what its pixels mean (their shape and the
// colour tags, as V4L2 values), as the device answered.
struct CaptureMode {
	uint32 pixelFormat = 0;
	CaptureSize size;
	CaptureInterval interval;
	uint32 bytesPerLine = 0;
	uint32 imageSize = 0;
	// A pixel's width over its height, in lowest terms: 1:1 unless the
	// device reports another shape, as analog inputs do.
	uint32 pixelWidth = 1;
	uint32 pixelHeight = 1;
	uint32 colorspace = 0;
	uint32 ycbcrEncoding = 0;
	uint32 quantization = 0;
	// How the lines of the picture come (a V4L2 field value: NONE for
	// progressive frames); in a mode of single fields (TOP, BOTTOM,
	// ALTERNATE) the size's height is a field's. For INTERLACED, whether the
	// video standard sends the bottom field first.
	uint32 field = 0;
	bool bottomFirst = false;
};


struct CaptureControl {
	uint32 id = 0;
	uint32 type = 0;
	std::string name;
	int32 minimum = 0;
	int32 maximum = 0;
	int32 step = 0;
	int32 defaultValue = 0;
	uint32 flags = 0;
	// The class's own name, as its class control gives it.
	std::string className;
	// Menus: each item's value and name.
	std::vector<std::pair<int32, std::string>> items;
};


// One frame the device filled: it stays the producer's until Requeue().
struct CaptureFrame {
	int32 index = -1;
	const uint8* data = nullptr;
	size_t bytesUsed = 0;
	// On the system clock, in microseconds.
	bigtime_t timestamp = 0;
	// The field it holds (V4L2's value) and its place in the device's count.
	uint32 field = 0;
	uint32 sequence = 0;
};


// An opened V4L2 video capture device with streaming I/O into memory-mapped
// buffers, reached through a CaptureDeviceIO. Every answer of the device
// is checked before it is used: a format whose lines or image do not add
// up, a buffer shorter than its image or an index out of range is refused.
// One device object belongs to one thread; only Poll() may be called from
// another one while the device stays open.
class CaptureDevice {
public:
	explicit CaptureDevice(CaptureDeviceIO& io);
	~CaptureDevice();

	CaptureDevice(const CaptureDevice&) = delete;
	CaptureDevice& operator=(const CaptureDevice&) = delete;

	// B_UNSUPPORTED for a node that is no video capture device with
	// streaming I/O.
	status_t Open(const char* path);
	void Close();
	bool IsOpen() const { return fFD >= 0; }
	const std::string& CardName() const { return fCardName; }
	const std::string& Path() const { return fPath; }

	// The formats the capture path can take, as the device lists them.
	std::vector<CaptureFormat> Formats();
	// Discrete sizes, or a choice of common sizes out of a stepwise or
	// continuous range.
	std::vector<CaptureSize> SizesFor(uint32 pixelFormat);
	std::vector<CaptureInterval> IntervalsFor(uint32 pixelFormat, CaptureSize size);

	status_t CurrentMode(CaptureMode* outMode);
	// Asks for `wanted` (a zero interval keeps the device's); `outMode` is
	// what the device took.
	status_t SetMode(const CaptureMode& wanted, CaptureMode* outMode);
	// What the device would take for `wanted`'s format, size and field,
	// without taking it.
	status_t TryMode(const CaptureMode& wanted, CaptureMode* outMode);
	const CaptureMode& Mode() const { return fMode; }

	status_t StartStreaming(int32 bufferCount);
	void StopStreaming();
	bool IsStreaming() const { return fStreaming; }

	// Waits at most `timeoutMs` for a frame (when `frames`) or a control
	// event; B_OK with what came, B_TIMED_OUT, or the device's error
	// (B_DEV_NOT_READY when it has gone).
	status_t Poll(bool frames, int timeoutMs, bool* outFrame, bool* outEvent);
	// The newest filled buffer; older ones go straight back to the device.
	// B_WOULD_BLOCK when none is filled.
	status_t DequeueNewest(CaptureFrame* outFrame);
	// The oldest filled buffer, for fields that are only whole with the
	// next; B_WOULD_BLOCK when none is filled.
	status_t DequeueOldest(CaptureFrame* outFrame);
	status_t Requeue(const CaptureFrame& frame);

	std::vector<CaptureControl> Controls();
	status_t GetControl(uint32 id, int32* outValue);
	status_t SetControl(uint32 id, int32 value);
	status_t SubscribeControlEvents(const std::vector<CaptureControl>& controls);
	// B_WOULD_BLOCK when no event waits.
	status_t NextEvent(v4l2_event* outEvent);

private:
	struct MappedBuffer {
		void* address = nullptr;
		size_t length = 0;
	};

	status_t _Ioctl(unsigned long request, void* argument);
	status_t _CheckFormat(const void* format, CaptureMode* mode) const;
	void _ReadPixelShape(CaptureMode* mode);
	void _ReadFieldOrder(CaptureMode* mode);
	status_t _Dequeue(CaptureFrame* outFrame);
	void _Unmap();

	CaptureDeviceIO& fIO;
	int fFD;
	std::string fPath;
	std::string fCardName;
	CaptureMode fMode;
	std::vector<MappedBuffer> fBuffers;
	bool fStreaming;
};

#endif
