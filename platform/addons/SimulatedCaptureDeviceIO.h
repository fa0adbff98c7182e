#ifndef _SIMULATED_CAPTURE_DEVICE_IO_H
#define _SIMULATED_CAPTURE_DEVICE_IO_H

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <linux/videodev2.h>

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include "CaptureDeviceIO.h"

// A V4L2 capture device in memory, answering the ioctls the capture
// producer makes as a webcam's driver does: YUYV, Motion-JPEG and grey
// formats in several sizes and rates, user and camera controls with
// control events, and memory-mapped streaming. Its picture is four
// quadrants of known colours (red, green, blue and white, left to right,
// top to bottom), lightened by the brightness control and mirrored by the
// flip control. A second node, an output device, is there to be passed
// over.
//
// For tests it delivers a frame on request, and can be made to fail, to
// disappear, or to answer with sizes that do not add up; for trying the
// program without a camera it delivers frames at its own rate. Made an
// analog input, it streams fields in every field mode V4L2 has (interlaced
// unless asked for another), with a white bar that moves across the upper
// quadrants a sixteenth of the width every field.
class SimulatedCaptureDeviceIO : public CaptureDeviceIO {
public:
	static const char* const kCapturePath;
	static const char* const kOutputPath;
	static const char* const kCardName;
	static const char* const kAnalogCardName;
	static const rgb_color kQuadrants[4];

	SimulatedCaptureDeviceIO();
	~SimulatedCaptureDeviceIO() override;

	std::vector<std::string> ListDevices() override;
	int Open(const char* path) override;
	int Ioctl(int fd, unsigned long request, void* argument) override;
	void* Map(int fd, size_t length, off_t offset) override;
	void Unmap(void* address, size_t length) override;
	int Poll(int fd, short events, int timeoutMs) override;
	void Close(int fd) override;

	// Test side.
	// Fills the oldest queued buffer with a frame; false when none is
	// queued (not streaming, or every buffer is out).
	bool DeliverFrame();
	// Fills `count` buffers at once, as when the reader fell behind; the
	// number filled.
	int32 DeliverFrames(int32 count);
	// Buffers the device holds to fill, and buffers it has in all.
	int32 CountQueuedBuffers();
	int32 CountBuffers();
	// Frames at the mode's rate from a thread of its own.
	void DeliverContinuously();
	void SetPresent(bool present);
	// From now on every call on an open descriptor fails with -error
	// (ENODEV: unplugged), and poll reports an error.
	void FailWith(int error);
	// Changes a control as the device itself might, with its event.
	void ChangeControl(uint32 id, int32 value);
	// Changes a control's range (its value clamped into it) or its flags,
	// as a driver does when another setting makes it mean something else.
	void ChangeControlRange(uint32 id, int32 minimum, int32 maximum);
	void ChangeControlFlags(uint32 id, uint32 flags);
	// Adds count integer controls after the user controls, "Extra 1" to
	// "Extra <count>", 0 to 100 at 50, for webs as large as a test wants;
	// before the device is opened.
	void AddControls(int32 count);
	// The id of the extra control of that number, from 1.
	static uint32 ExtraControlID(int32 number);

	// Malformed answers: bytes per line and image size that S_FMT and
	// G_FMT report, and the length QUERYBUF reports (0: the true ones).
	void SetReportedLayout(uint32 bytesPerLine, uint32 imageSize);
	void SetReportedBufferLength(uint32 length);
	// The pixel aspect CROPCAP reports (a pixel's height over its width, as
	// V4L2 has it; 0: CROPCAP is not there, as with most webcams), and the
	// crop rectangle the picture is scaled from (0: the whole picture).
	void SetPixelAspect(uint32 numerator, uint32 denominator);
	void SetCrop(uint32 width, uint32 height);
	// An analog input: YUYV and grey only, in fields, progressive frames
	// too only when `progressive`; PAL (top field first) unless the
	// standard is set to another.
	void MakeAnalog(bool progressive);
	void SetStandard(uint64 standard);
	// The field mode, as another program may have left it.
	void LeaveField(uint32 field);
	uint32 Field();
	// Where the bar starts in the next field, in pixels from the left.
	int32 NextBarLeft();

	int32 CountStreamOns();
	// Polls that have ended.
	int32 CountPolls();
	int32 ControlValue(uint32 id);
	uint32 PixelFormat();
	uint32 Width();
	uint32 Height();
	// Frames per second.
	uint32 Rate();
	int32 CountOpenDescriptors();
	// What the last frame delivered holds, as the device filled it.
	std::vector<uint8> LastFrameBytes();

private:
	// A copy of a field, taken under the lock.
	template <typename Value> Value _Locked(const Value& field)
	{
		std::lock_guard<std::mutex> locker(fLock);
		return field;
	}

	struct Buffer {
		std::vector<uint8> memory;
		uint32 bytesUsed = 0;
		bigtime_t timestamp = 0;
		uint32 sequence = 0;
		uint32 field = 0;
	};

	struct Control {
		uint32 id;
		uint32 type;
		std::string name;
		int32 minimum;
		int32 maximum;
		int32 step;
		int32 defaultValue;
		int32 value;
		uint32 flags = 0;
	};

	struct ControlEvent {
		uint32 id;
		uint32 changes;
	};

	int _Ioctl(int fd, unsigned long request, void* argument);
	int _SetFormat(void* argument, bool apply);
	void _FillFormat(void* argument);
	int _QueryControl(void* argument);
	int _QueryMenu(void* argument);
	int _SetControl(uint32 id, int32 value);
	uint32 _ImageSize() const;
	uint32 _BytesPerLine() const;
	uint32 _BufferLines() const;
	uint32 _FieldFor(uint32 wanted) const;
	void _PaintFields(std::vector<uint8>& rgb, uint32& field);
	bool _DeliverLocked();
	void _Paint(Buffer& buffer);
	Control* _Find(uint32 id);
	void _QueueEvent(uint32 id, uint32 changes);

	std::mutex fLock;
	std::condition_variable fChanged;
	bool fPresent;
	int fError;
	int fNextFD;
	std::map<int, std::string> fOpen;
	uint32 fPixelFormat;
	uint32 fWidth;
	uint32 fHeight;
	uint32 fRate;
	uint32 fReportedBytesPerLine;
	uint32 fReportedImageSize;
	uint32 fReportedBufferLength;
	v4l2_fract fPixelAspect;
	uint32 fCropWidth;
	uint32 fCropHeight;
	bool fAnalog;
	bool fProgressive;
	uint64 fStandard;
	// The field mode, and the frames' height (in modes of single fields,
	// each buffer has half of it).
	uint32 fField;
	// The count of fields painted, which places the bar.
	uint32 fFieldTime;
	// Of alternating fields, whether the next is the bottom one.
	bool fNextBottom;
	std::vector<Buffer> fBuffers;
	std::deque<int32> fQueued;
	std::deque<int32> fDone;
	int32 fLastFilled;
	bool fStreaming;
	bool fReadEmulation;
	int32 fStreamOns;
	int32 fPolls;
	uint32 fSequence;
	std::vector<Control> fControls;
	std::vector<uint32> fSubscribed;
	std::deque<ControlEvent> fEvents;
	std::thread fDeliverer;
	bool fQuit;
};

#endif
