/*
 * Plays a V4L2 capture device in memory: tables of formats, sizes and controls answer the ioctls,
 * and frames are painted instead of captured. A buffer's index goes from fQueued (VIDIOC_QBUF)
 * through _DeliverLocked(), which paints it, to fDone, where VIDIOC_DQBUF picks it up. Buffers
 * must be requested before streaming starts, and no frame is delivered unless streaming is on and
 * a buffer is queued. fLock guards this state; _Ioctl(), _DeliverLocked() and the painting helpers
 * expect it held, and Poll() sleeps on fChanged until a frame, an event or a failure wakes it.
 */
#include "SimulatedCaptureDeviceIO.h"

#include <algorithm>
#include <chrono>
#include <errno.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <string.h>

#include <OS.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}


namespace {

// The distance between two buffers' map offsets: buffer 2 is at 0x2000000, and Map() divides to
// get the index back. The largest picture, 1280 by 720 at two bytes a pixel, is 1843200 bytes, so
// neighbours do not overlap.
const uint32 kMapStride = 0x1000000;

struct SizeChoice {
	uint32 width;
	uint32 height;
};

const SizeChoice kYUYVSizes[] = { { 640, 480 }, { 320, 240 }, { 160, 120 } };
// Grey offers only the first of these, so 30 has to stay in front.
const uint32 kYUYVRates[] = { 30, 15, 5 };
const SizeChoice kGreySizes[] = { { 640, 480 }, { 64, 48 } };
const SizeChoice kJPEGSmallest = { 160, 120 };
const SizeChoice kJPEGLargest = { 1280, 720 };
const uint32 kJPEGFastest = 60;
const uint32 kJPEGSlowest = 1;

// Indexed by the control's value; the control's maximum and the check in _QueryMenu() both count
// on three items.
const char* const kPowerLineItems[] = { "Disabled", "50 Hz", "60 Hz" };


struct FormatChoice {
	uint32 pixelFormat;
	const char* description;
	uint32 flags;
};

// The order is the one programs enumerate. Motion-JPEG has to stay second, since an analog input
// leaves it out by skipping index 1.
const FormatChoice kFormats[] = {
	{ V4L2_PIX_FMT_YUYV, "YUYV 4:2:2", 0 },
	{ V4L2_PIX_FMT_MJPEG, "Motion-JPEG", V4L2_FMT_FLAG_COMPRESSED },
	{ V4L2_PIX_FMT_GREY, "8-bit Greyscale", 0 },
};


// Cuts text that is too long and always ends it with a zero; strncpy fills the rest of a longer
// field with zeros. `size` must be at least 1.
void
Copy(uint8* target, size_t size, const char* text)
{
	strncpy(reinterpret_cast<char*>(target), text, size - 1);
	target[size - 1] = '\0';
}


bool
Known(uint32 pixelFormat)
{
	for (const FormatChoice& format : kFormats) {
		if (format.pixelFormat == pixelFormat)
			return true;
	}
	return false;
}

} // namespace


const char* const SimulatedCaptureDeviceIO::kCapturePath = "/dev/video0";
const char* const SimulatedCaptureDeviceIO::kOutputPath = "/dev/video1";
const char* const SimulatedCaptureDeviceIO::kCardName = "Simulated Camera";
const char* const SimulatedCaptureDeviceIO::kAnalogCardName = "Simulated TV Input";
// Top left, top right, bottom left, bottom right: _PaintFields() picks one as row * 2 + column.
const rgb_color SimulatedCaptureDeviceIO::kQuadrants[4] = {
	{ 200, 40, 40, 255 },
	{ 40, 180, 40, 255 },
	{ 40, 40, 200, 255 },
	{ 220, 220, 220, 255 },
};


// A zero among the reported values means that the true one is told. A zero pixel aspect or crop
// width means that the device does not know the matching ioctl.
SimulatedCaptureDeviceIO::SimulatedCaptureDeviceIO()
	: fPresent(true),
	  fError(0),
	  fNextFD(100),
	  fPixelFormat(V4L2_PIX_FMT_YUYV),
	  fWidth(640),
	  fHeight(480),
	  fRate(30),
	  fReportedBytesPerLine(0),
	  fReportedImageSize(0),
	  fReportedBufferLength(0),
	  fPixelAspect { 0, 0 },
	  fCropWidth(0),
	  fCropHeight(0),
	  fAnalog(false),
	  fProgressive(true),
	  fStandard(V4L2_STD_PAL),
	  fField(V4L2_FIELD_NONE),
	  fFieldTime(0),
	  fNextBottom(false),
	  fLastFilled(-1),
	  fStreaming(false),
	  fReadEmulation(false),
	  fStreamOns(0),
	  fPolls(0),
	  fSequence(0),
	  fQuit(false)
{
	// The rows of type CTRL_CLASS are headings: _QueryControl() lists them, but _Find() passes
	// over them, so they can be neither read, set nor subscribed to.
	fControls = {
		{ V4L2_CID_USER_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "User Controls", 0, 0, 0, 0, 0 },
		{ V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", 0, 255, 1, 128, 128 },
		{ V4L2_CID_HFLIP, V4L2_CTRL_TYPE_BOOLEAN, "Horizontal Flip", 0, 1, 1, 0, 0 },
		{ V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2, 1, 1,
			1 },
		{ V4L2_CID_CAMERA_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "Camera Controls", 0, 0, 0, 0, 0 },
		{ V4L2_CID_PAN_RESET, V4L2_CTRL_TYPE_BUTTON, "Pan, Reset", 0, 0, 0, 0, 0 },
		{ V4L2_CID_PAN_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Pan, Absolute", -36000, 36000, 3600, 0,
			0 },
	};
}


SimulatedCaptureDeviceIO::~SimulatedCaptureDeviceIO()
{
	{
		// fQuit is set under the lock so that the delivery thread cannot miss the wake-up between
		// its check and its wait. The lock is let go before the join, because that thread needs it
		// to finish.
		std::lock_guard<std::mutex> locker(fLock);
		fQuit = true;
	}
	fChanged.notify_all();
	if (fDeliverer.joinable())
		fDeliverer.join();
}


std::vector<std::string>
SimulatedCaptureDeviceIO::ListDevices()
{
	std::lock_guard<std::mutex> locker(fLock);
	if (!fPresent)
		return {};
	return { kCapturePath, kOutputPath };
}


// Errors come back as negative errno values. Either node can be opened many times over, and a
// descriptor number is not given out again, so a stale one gets EBADF.
int
SimulatedCaptureDeviceIO::Open(const char* path)
{
	std::lock_guard<std::mutex> locker(fLock);
	if (!fPresent || path == nullptr
		|| (strcmp(path, kCapturePath) != 0 && strcmp(path, kOutputPath) != 0)) {
		return -ENOENT;
	}
	int fd = fNextFD++;
	fOpen[fd] = path;
	return fd;
}


// The format, the buffers and the controls' values outlast the last close; only the streaming
// state, the queues and the event subscriptions are dropped.
void
SimulatedCaptureDeviceIO::Close(int fd)
{
	std::lock_guard<std::mutex> locker(fLock);
	fOpen.erase(fd);
	if (fOpen.empty()) {
		// The last close ends streaming, as a driver does.
		fStreaming = false;
		fReadEmulation = false;
		fQueued.clear();
		fDone.clear();
		fEvents.clear();
		fSubscribed.clear();
	}
}


int
SimulatedCaptureDeviceIO::Ioctl(int fd, unsigned long request, void* argument)
{
	std::lock_guard<std::mutex> locker(fLock);
	// A descriptor that is not open is told first; after that a failure set by FailWith() answers
	// every request until it is cleared.
	if (fOpen.find(fd) == fOpen.end())
		return -EBADF;
	if (fError != 0)
		return -fError;
	return _Ioctl(fd, request, argument);
}


int
SimulatedCaptureDeviceIO::_Ioctl(int fd, unsigned long request, void* argument)
{
	// Only VIDIOC_QUERYCAP looks at which node was opened. The other requests work on the same
	// shared state through either.
	bool capture = fOpen[fd] == kCapturePath;
	switch (request) {
		case VIDIOC_QUERYCAP: {
			v4l2_capability* capability = static_cast<v4l2_capability*>(argument);
			memset(capability, 0, sizeof(*capability));
			Copy(capability->driver, sizeof(capability->driver), "simulated");
			Copy(capability->card, sizeof(capability->card), fAnalog ? kAnalogCardName : kCardName);
			capability->device_caps = capture ? V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING
											  : V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
			// device_caps tells what this node does, capabilities what the whole device does. A
			// program that reads only the latter would take the output node for a capture one.
			capability->capabilities = capability->device_caps | V4L2_CAP_DEVICE_CAPS
				| V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_OUTPUT;
			return 0;
		}
		case VIDIOC_ENUM_FMT: {
			v4l2_fmtdesc* description = static_cast<v4l2_fmtdesc*>(argument);
			// An analog input has no Motion-JPEG.
			uint32 index
				= fAnalog && description->index > 0 ? description->index + 1 : description->index;
			// For an analog input index 1 has become 2, which is grey, and 2 has become 3, which
			// is past the end and stops the enumeration.
			if (description->type != V4L2_BUF_TYPE_VIDEO_CAPTURE
				|| index >= sizeof(kFormats) / sizeof(kFormats[0])) {
				return -EINVAL;
			}
			const FormatChoice& format = kFormats[index];
			description->pixelformat = format.pixelFormat;
			description->flags = format.flags;
			Copy(description->description, sizeof(description->description), format.description);
			return 0;
		}
		case VIDIOC_ENUM_FRAMESIZES: {
			v4l2_frmsizeenum* size = static_cast<v4l2_frmsizeenum*>(argument);
			if (size->pixel_format == V4L2_PIX_FMT_MJPEG) {
				if (size->index != 0)
					return -EINVAL;
				size->type = V4L2_FRMSIZE_TYPE_STEPWISE;
				// Widths from 160 to 1280 by 16 and heights from 120 to 720 by 8. _SetFormat()
				// rounds with the same steps, so the two have to change together.
				size->stepwise = { kJPEGSmallest.width, kJPEGLargest.width, 16,
					kJPEGSmallest.height, kJPEGLargest.height, 8 };
				return 0;
			}
			const SizeChoice* sizes
				= size->pixel_format == V4L2_PIX_FMT_GREY ? kGreySizes : kYUYVSizes;
			uint32 count = size->pixel_format == V4L2_PIX_FMT_GREY
				? sizeof(kGreySizes) / sizeof(kGreySizes[0])
				: sizeof(kYUYVSizes) / sizeof(kYUYVSizes[0]);
			// An unknown format has been given the YUYV table above, so it must be turned away
			// here.
			if (!Known(size->pixel_format) || size->index >= count)
				return -EINVAL;
			size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
			size->discrete = { sizes[size->index].width, sizes[size->index].height };
			return 0;
		}
		case VIDIOC_ENUM_FRAMEINTERVALS: {
			v4l2_frmivalenum* interval = static_cast<v4l2_frmivalenum*>(argument);
			if (interval->pixel_format == V4L2_PIX_FMT_MJPEG) {
				if (interval->index != 0)
					return -EINVAL;
				interval->type = V4L2_FRMIVAL_TYPE_CONTINUOUS;
				// Intervals are seconds a frame, so the shortest, 1/60, belongs to the fastest
				// rate and the longest, 1/1, to the slowest.
				interval->stepwise.min = { 1, kJPEGFastest };
				interval->stepwise.max = { 1, kJPEGSlowest };
				interval->stepwise.step = { 1, 1 };
				return 0;
			}
			uint32 count = interval->pixel_format == V4L2_PIX_FMT_GREY ? 1 : 3;
			if (!Known(interval->pixel_format) || interval->index >= count)
				return -EINVAL;
			interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
			interval->discrete = { 1, kYUYVRates[interval->index] };
			return 0;
		}
		case VIDIOC_G_FMT:
			if (static_cast<v4l2_format*>(argument)->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
				return -EINVAL;
			_FillFormat(argument);
			return 0;
		case VIDIOC_TRY_FMT:
			return _SetFormat(argument, false);
		case VIDIOC_S_FMT:
			return _SetFormat(argument, true);
		case VIDIOC_G_PARM:
		case VIDIOC_S_PARM: {
			v4l2_streamparm* parameters = static_cast<v4l2_streamparm*>(argument);
			if (parameters->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
				return -EINVAL;
			v4l2_fract& frame = parameters->parm.capture.timeperframe;
			// Both requests end by telling the rate in force; only this branch changes it. An
			// interval with a zero in it leaves the rate as it was.
			if (request == VIDIOC_S_PARM) {
				if (fStreaming)
					return -EBUSY;
				if (frame.numerator > 0 && frame.denominator > 0) {
					// Whole division: an interval of 1/20 asks for 20 frames a second, which YUYV
					// below lowers to 15, and 1/10 becomes 5. Motion-JPEG takes any whole rate
					// from 1 to 60.
					uint32 wanted = std::max<uint32>(1, frame.denominator / frame.numerator);
					uint32 fastest = fPixelFormat == V4L2_PIX_FMT_MJPEG ? kJPEGFastest : 30;
					fRate = std::clamp<uint32>(wanted, 1, fastest);
					if (fPixelFormat == V4L2_PIX_FMT_YUYV)
						fRate = wanted >= 30 ? 30 : wanted >= 15 ? 15 : 5;
				}
			}
			parameters->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
			frame = { 1, fRate };
			return 0;
		}
		case VIDIOC_REQBUFS: {
			v4l2_requestbuffers* request = static_cast<v4l2_requestbuffers*>(argument);
			if (request->memory != V4L2_MEMORY_MMAP)
				return -EINVAL;
			// A count of 0 only frees the buffers and is let through while streaming. Once Poll()
			// has started the read emulation, even that is refused until the last close.
			if ((fStreaming && request->count > 0) || fReadEmulation)
				return -EBUSY;
			// Both queues hold indices into fBuffers, so they are emptied before the buffers go.
			// Addresses that Map() gave out earlier end here too.
			fQueued.clear();
			fDone.clear();
			fBuffers.clear();
			// At most 8 are granted, and the caller has to read the count back: asking for 32
			// gives 8.
			request->count = std::min<uint32>(request->count, 8);
			fBuffers.resize(request->count);
			// The size is that of the format set at this moment.
			for (Buffer& buffer : fBuffers)
				buffer.memory.assign(_ImageSize(), 0);
			return 0;
		}
		case VIDIOC_QUERYBUF: {
			v4l2_buffer* buffer = static_cast<v4l2_buffer*>(argument);
			if (buffer->index >= fBuffers.size())
				return -EINVAL;
			// The length told may be made to differ from the memory's true size; the memory itself
			// does not change.
			buffer->length = fReportedBufferLength != 0 ? fReportedBufferLength
														: fBuffers[buffer->index].memory.size();
			buffer->m.offset = buffer->index * kMapStride;
			return 0;
		}
		case VIDIOC_QBUF: {
			v4l2_buffer* buffer = static_cast<v4l2_buffer*>(argument);
			if (buffer->index >= fBuffers.size())
				return -EINVAL;
			int32 index = static_cast<int32>(buffer->index);
			// A buffer waiting to be filled or to be collected cannot be queued again. Its index
			// would otherwise stand twice in the queues, and one memory would serve two frames.
			if (std::find(fQueued.begin(), fQueued.end(), index) != fQueued.end()
				|| std::find(fDone.begin(), fDone.end(), index) != fDone.end()) {
				return -EINVAL;
			}
			fQueued.push_back(index);
			return 0;
		}
		case VIDIOC_DQBUF: {
			// Does not wait: with no finished frame the caller gets EAGAIN and is expected to
			// Poll().
			if (fDone.empty())
				return -EAGAIN;
			v4l2_buffer* buffer = static_cast<v4l2_buffer*>(argument);
			int32 index = fDone.front();
			fDone.pop_front();
			const Buffer& done = fBuffers[index];
			buffer->index = index;
			buffer->bytesused = done.bytesUsed;
			buffer->sequence = done.sequence;
			buffer->field = done.field;
			buffer->flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
			// Microseconds are split for the timeval: 2500000 becomes 2 seconds and 500000
			// microseconds.
			buffer->timestamp.tv_sec = done.timestamp / 1000000;
			buffer->timestamp.tv_usec = done.timestamp % 1000000;
			return 0;
		}
		case VIDIOC_STREAMON:
			if (fBuffers.empty())
				return -EINVAL;
			// Counts only the change from stopped to streaming, so a repeated request is not
			// counted.
			if (!fStreaming)
				fStreamOns++;
			fStreaming = true;
			return 0;
		case VIDIOC_STREAMOFF:
			// Stopping gives every buffer back to the caller, finished frames included; they must
			// be queued again before the next start can deliver.
			fStreaming = false;
			fQueued.clear();
			fDone.clear();
			return 0;
		case VIDIOC_G_STD:
			if (!fAnalog)
				return -ENOTTY;
			*static_cast<v4l2_std_id*>(argument) = fStandard;
			return 0;
		case VIDIOC_CROPCAP: {
			v4l2_cropcap* capabilities = static_cast<v4l2_cropcap*>(argument);
			// Without a pixel aspect set the request fails as on a device that lacks it, so the
			// caller has to fall back on its own notion of the aspect.
			if (fPixelAspect.numerator == 0 || capabilities->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
				return -ENOTTY;
			capabilities->bounds = { 0, 0, fWidth, fHeight };
			capabilities->defrect = capabilities->bounds;
			capabilities->pixelaspect = fPixelAspect;
			return 0;
		}
		case VIDIOC_G_SELECTION: {
			v4l2_selection* selection = static_cast<v4l2_selection*>(argument);
			if (fCropWidth == 0 || selection->target != V4L2_SEL_TGT_CROP)
				return -ENOTTY;
			selection->r = { 0, 0, fCropWidth, fCropHeight };
			return 0;
		}
		case VIDIOC_QUERYCTRL:
			return _QueryControl(argument);
		case VIDIOC_QUERYMENU:
			return _QueryMenu(argument);
		case VIDIOC_G_CTRL: {
			v4l2_control* control = static_cast<v4l2_control*>(argument);
			Control* known = _Find(control->id);
			// A button only acts and has no value to read.
			if (known == nullptr || known->type == V4L2_CTRL_TYPE_BUTTON)
				return -EINVAL;
			control->value = known->value;
			return 0;
		}
		case VIDIOC_S_CTRL: {
			v4l2_control* control = static_cast<v4l2_control*>(argument);
			return _SetControl(control->id, control->value);
		}
		case VIDIOC_SUBSCRIBE_EVENT: {
			v4l2_event_subscription* subscription = static_cast<v4l2_event_subscription*>(argument);
			// _Find() refuses unknown ids and class headings here, which VIDIOC_DQEVENT relies on.
			if (subscription->type != V4L2_EVENT_CTRL || _Find(subscription->id) == nullptr)
				return -EINVAL;
			fSubscribed.push_back(subscription->id);
			return 0;
		}
		case VIDIOC_DQEVENT: {
			if (fEvents.empty())
				return -ENOENT;
			v4l2_event* event = static_cast<v4l2_event*>(argument);
			memset(event, 0, sizeof(*event));
			// The event tells the control's state when it is taken, as the
			// kernel's does.
			ControlEvent change = fEvents.front();
			fEvents.pop_front();
			// Cannot be null: events are queued only for subscribed ids, those were checked by
			// _Find(), and controls are not removed.
			const Control* control = _Find(change.id);
			event->type = V4L2_EVENT_CTRL;
			event->id = change.id;
			event->u.ctrl.changes = change.changes;
			event->u.ctrl.type = control->type;
			event->u.ctrl.value = control->value;
			event->u.ctrl.flags = control->flags;
			event->u.ctrl.minimum = control->minimum;
			event->u.ctrl.maximum = control->maximum;
			event->u.ctrl.step = control->step;
			event->u.ctrl.default_value = control->defaultValue;
			return 0;
		}
		default:
			return -ENOTTY;
	}
}


uint32
SimulatedCaptureDeviceIO::_BytesPerLine() const
{
	switch (fPixelFormat) {
		case V4L2_PIX_FMT_YUYV:
			return fWidth * 2;
		case V4L2_PIX_FMT_GREY:
			return fWidth;
		// Compressed pictures have no fixed line length, which V4L2 expresses as 0.
		default:
			return 0;
	}
}


// fHeight stays the whole frame's in every field mode. A buffer that holds a single field has half
// as many lines: 240 of 480.
uint32
SimulatedCaptureDeviceIO::_BufferLines() const
{
	bool single
		= fField == V4L2_FIELD_TOP || fField == V4L2_FIELD_BOTTOM || fField == V4L2_FIELD_ALTERNATE;
	return single ? fHeight / 2 : fHeight;
}


uint32
SimulatedCaptureDeviceIO::_ImageSize() const
{
	// Room for the encoded picture, not its real size: two bytes a pixel, 614400 for 640 by 480.
	// _Paint() leaves the frame empty if the JPEG is larger.
	if (fPixelFormat == V4L2_PIX_FMT_MJPEG)
		return fWidth * fHeight * 2;
	return _BytesPerLine() * _BufferLines();
}


// The field mode the device takes when asked for `wanted`, as an analog
// driver answers: whole frames only where it has them.
uint32
SimulatedCaptureDeviceIO::_FieldFor(uint32 wanted) const
{
	if (!fAnalog)
		return V4L2_FIELD_NONE;
	// A value beyond the last field mode is treated like a request for any mode, not as an error.
	// All other modes are granted as asked.
	if (wanted == V4L2_FIELD_NONE || wanted == V4L2_FIELD_ANY || wanted > V4L2_FIELD_INTERLACED_BT)
		return fProgressive ? V4L2_FIELD_NONE : V4L2_FIELD_INTERLACED;
	return wanted;
}


// Answers from the current members, so _SetFormat() has to store a candidate before calling this.
// The reported line length and image size, where set, replace the computed ones.
void
SimulatedCaptureDeviceIO::_FillFormat(void* argument)
{
	v4l2_format* format = static_cast<v4l2_format*>(argument);
	memset(&format->fmt, 0, sizeof(format->fmt));
	format->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	v4l2_pix_format& pixels = format->fmt.pix;
	pixels.pixelformat = fPixelFormat;
	pixels.width = fWidth;
	pixels.height = _BufferLines();
	pixels.field = fField;
	pixels.bytesperline = fReportedBytesPerLine != 0 ? fReportedBytesPerLine : _BytesPerLine();
	pixels.sizeimage = fReportedImageSize != 0 ? fReportedImageSize : _ImageSize();
	pixels.colorspace = V4L2_COLORSPACE_SRGB;
}


// Trying and setting share one path, so both give the same answer. What the device lacks is
// replaced by something near it; only a wrong buffer type or, when setting, a busy device is an
// error.
int
SimulatedCaptureDeviceIO::_SetFormat(void* argument, bool apply)
{
	v4l2_format* format = static_cast<v4l2_format*>(argument);
	if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
		return -EINVAL;
	if (apply && (fStreaming || fReadEmulation))
		return -EBUSY;
	v4l2_pix_format& pixels = format->fmt.pix;
	uint32 pixelFormat = Known(pixels.pixelformat) ? pixels.pixelformat : V4L2_PIX_FMT_YUYV;
	if (fAnalog && pixelFormat == V4L2_PIX_FMT_MJPEG)
		pixelFormat = V4L2_PIX_FMT_YUYV;
	uint32 field = _FieldFor(pixels.field);
	// In a mode of single fields the height asked for is a field's.
	uint32 wantedHeight
		= field == V4L2_FIELD_TOP || field == V4L2_FIELD_BOTTOM || field == V4L2_FIELD_ALTERNATE
		? pixels.height * 2
		: pixels.height;
	// The nearest size the format has, as drivers answer.
	uint32 width = pixels.width;
	uint32 height = pixels.height;
	if (pixelFormat == V4L2_PIX_FMT_MJPEG) {
		// Rounded down to the step first, then held within the limits: 650 becomes 640, and 1300
		// becomes 1296 and then 1280.
		width = std::clamp(width / 16 * 16, kJPEGSmallest.width, kJPEGLargest.width);
		height = std::clamp(height / 8 * 8, kJPEGSmallest.height, kJPEGLargest.height);
	} else {
		const SizeChoice* sizes = pixelFormat == V4L2_PIX_FMT_GREY ? kGreySizes : kYUYVSizes;
		int32 count = pixelFormat == V4L2_PIX_FMT_GREY ? 2 : 3;
		int64 best = -1;
		for (int32 i = 0; i < count; i++) {
			// The differences in width and height are summed. For YUYV at 300 by 200 the sums are
			// 620, 60 and 220, so 320 by 240 wins; a tie goes to the size listed first. The 64-bit
			// casts keep a smaller size from wrapping around as unsigned.
			int64 distance = llabs(int64(sizes[i].width) - pixels.width)
				+ llabs(int64(sizes[i].height) - wantedHeight);
			if (best < 0 || distance < best) {
				best = distance;
				width = sizes[i].width;
				height = sizes[i].height;
			}
		}
	}
	// The old values are kept because a try stores its candidate too, for _FillFormat() to
	// describe. The lock hides that state from other threads until it is undone.
	uint32 previousFormat = fPixelFormat;
	uint32 previousWidth = fWidth;
	uint32 previousHeight = fHeight;
	uint32 previousField = fField;
	fPixelFormat = pixelFormat;
	fWidth = width;
	fHeight = height;
	fField = field;
	_FillFormat(argument);
	// A format that is really set may bring the rate down: grey has only 30, and YUYV cannot keep
	// the 60 of Motion-JPEG.
	if (!apply) {
		fPixelFormat = previousFormat;
		fWidth = previousWidth;
		fHeight = previousHeight;
		fField = previousField;
	} else if (pixelFormat == V4L2_PIX_FMT_GREY)
		fRate = 30;
	else if (pixelFormat == V4L2_PIX_FMT_YUYV && fRate > 30)
		fRate = 30;
	return 0;
}


SimulatedCaptureDeviceIO::Control*
SimulatedCaptureDeviceIO::_Find(uint32 id)
{
	for (Control& control : fControls) {
		if (control.id == id && control.type != V4L2_CTRL_TYPE_CTRL_CLASS)
			return &control;
	}
	return nullptr;
}


int
SimulatedCaptureDeviceIO::_QueryControl(void* argument)
{
	v4l2_queryctrl* query = static_cast<v4l2_queryctrl*>(argument);
	const Control* found = nullptr;
	if ((query->id & V4L2_CTRL_FLAG_NEXT_CTRL) != 0) {
		uint32 after = query->id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
		for (const Control& control : fControls) {
			// The lowest id above the given one, whatever the order of the table, so controls
			// appended later still come out in ascending order. Starting from 0 and passing back
			// each id walks through all of them.
			if (control.id > after && (found == nullptr || control.id < found->id))
				found = &control;
		}
	} else {
		for (const Control& control : fControls) {
			if (control.id == query->id)
				found = &control;
		}
	}
	if (found == nullptr)
		return -EINVAL;
	// This wipes the id asked for as well, so the search has to be over by now.
	memset(query, 0, sizeof(*query));
	query->id = found->id;
	query->type = found->type;
	Copy(query->name, sizeof(query->name), found->name.c_str());
	query->minimum = found->minimum;
	query->maximum = found->maximum;
	query->step = found->step;
	query->default_value = found->defaultValue;
	query->flags = found->flags;
	return 0;
}


int
SimulatedCaptureDeviceIO::_QueryMenu(void* argument)
{
	v4l2_querymenu* item = static_cast<v4l2_querymenu*>(argument);
	if (item->id != V4L2_CID_POWER_LINE_FREQUENCY || item->index > 2)
		return -EINVAL;
	Copy(item->name, sizeof(item->name), kPowerLineItems[item->index]);
	return 0;
}


int
SimulatedCaptureDeviceIO::_SetControl(uint32 id, int32 value)
{
	Control* control = _Find(id);
	if (control == nullptr)
		return -EINVAL;
	if (control->type == V4L2_CTRL_TYPE_BUTTON) {
		// Resetting changes another control, so the event names that one and not the button. A pan
		// already at 0 raises no event.
		if (id == V4L2_CID_PAN_RESET && _Find(V4L2_CID_PAN_ABSOLUTE)->value != 0) {
			_Find(V4L2_CID_PAN_ABSOLUTE)->value = 0;
			_QueueEvent(V4L2_CID_PAN_ABSOLUTE, V4L2_EVENT_CTRL_CH_VALUE);
		}
		return 0;
	}
	// A value out of range is refused, not clamped.
	if (value < control->minimum || value > control->maximum)
		return -ERANGE;
	// Rounds down to a step counted from the minimum. For the pan, 5000 is 41000 above -36000,
	// which is 11 whole steps of 3600, so it becomes 3600.
	if (control->step > 1)
		value = control->minimum + (value - control->minimum) / control->step * control->step;
	if (control->value != value) {
		control->value = value;
		_QueueEvent(id, V4L2_EVENT_CTRL_CH_VALUE);
	}
	return 0;
}


void
SimulatedCaptureDeviceIO::_QueueEvent(uint32 id, uint32 changes)
{
	// Changes nobody subscribed to are dropped, so a later subscription does not bring up old
	// ones.
	if (std::find(fSubscribed.begin(), fSubscribed.end(), id) == fSubscribed.end())
		return;
	fEvents.push_back({ id, changes });
	fChanged.notify_all();
}


void*
SimulatedCaptureDeviceIO::Map(int fd, size_t length, off_t offset)
{
	std::lock_guard<std::mutex> locker(fLock);
	if (fOpen.find(fd) == fOpen.end() || fError != 0 || offset % kMapStride != 0)
		return nullptr;
	// Offset 0x1000000 gives buffer 1. A length beyond the memory's true size fails, so an
	// exaggerated length from VIDIOC_QUERYBUF makes mapping fail too.
	size_t index = offset / kMapStride;
	if (index >= fBuffers.size() || length > fBuffers[index].memory.size())
		return nullptr;
	// The address is the buffer's own memory, so painted frames appear there without a copy. It
	// lasts until buffers are next requested.
	return fBuffers[index].memory.data();
}


// Nothing to undo, as the memory belongs to fBuffers.
void
SimulatedCaptureDeviceIO::Unmap(void*, size_t)
{
}


int
SimulatedCaptureDeviceIO::Poll(int fd, short events, int timeoutMs)
{
	std::unique_lock<std::mutex> locker(fLock);
	// Gives the events that are ready, or 0. It also runs as the wait's condition, so the read
	// emulation can start even in a call that then times out.
	auto ready = [&]() -> int {
		if (fOpen.find(fd) == fOpen.end())
			return POLLNVAL;
		if (fError != 0)
			return POLLERR;
		// Asked for frames with no buffers, the kernel starts its read()
		// emulation, which holds the queue from then on.
		if ((events & POLLIN) != 0 && !fStreaming && fBuffers.empty())
			fReadEmulation = true;
		int result = 0;
		if ((events & POLLIN) != 0 && !fDone.empty())
			result |= POLLIN;
		if ((events & POLLPRI) != 0 && !fEvents.empty())
			result |= POLLPRI;
		return result;
	};
	// A negative time-out waits without bound, as poll(2) does.
	auto woken = [&]() { return ready() != 0 || fQuit; };
	if (timeoutMs < 0)
		fChanged.wait(locker, woken);
	else
		fChanged.wait_for(locker, std::chrono::milliseconds(timeoutMs), woken);
	// Counted when the wait is over, so a poll still waiting does not show in CountPolls().
	fPolls++;
	return ready();
}


bool
SimulatedCaptureDeviceIO::DeliverFrame()
{
	std::lock_guard<std::mutex> locker(fLock);
	return _DeliverLocked();
}


// Stops early once no queued buffer is left and returns how many were filled. The lock is held
// throughout, so a consumer cannot queue buffers again in between.
int32
SimulatedCaptureDeviceIO::DeliverFrames(int32 count)
{
	std::lock_guard<std::mutex> locker(fLock);
	int32 filled = 0;
	while (filled < count && _DeliverLocked())
		filled++;
	return filled;
}


int32
SimulatedCaptureDeviceIO::CountQueuedBuffers()
{
	std::lock_guard<std::mutex> locker(fLock);
	return static_cast<int32>(fQueued.size());
}


int32
SimulatedCaptureDeviceIO::CountBuffers()
{
	std::lock_guard<std::mutex> locker(fLock);
	return static_cast<int32>(fBuffers.size());
}


bool
SimulatedCaptureDeviceIO::_DeliverLocked()
{
	// Without a queued buffer the frame is simply lost: neither the sequence nor the field time
	// moves on.
	if (!fStreaming || fQueued.empty() || fError != 0)
		return false;
	int32 index = fQueued.front();
	fQueued.pop_front();
	Buffer& buffer = fBuffers[index];
	_Paint(buffer);
	// Taken once the painting is done, in microseconds. With alternating fields the number below
	// is halved, so counts 4 and 5 both give frame 2.
	buffer.timestamp = system_time();
	// Both fields of a frame bear its number, as V4L2 has it.
	buffer.sequence = fField == V4L2_FIELD_ALTERNATE ? fSequence++ / 2 : fSequence++;
	fDone.push_back(index);
	fLastFilled = index;
	fChanged.notify_all();
	return true;
}


void
SimulatedCaptureDeviceIO::DeliverContinuously()
{
	std::lock_guard<std::mutex> locker(fLock);
	// A second call changes nothing; one thread delivers for the life of the object.
	if (fDeliverer.joinable())
		return;
	fDeliverer = std::thread([this]() {
		std::unique_lock<std::mutex> locker(fLock);
		// At the mode's rate, as a camera's clock keeps it, whatever
		// making a frame took.
		auto next = std::chrono::steady_clock::now();
		while (!fQuit) {
			_DeliverLocked();
			// Alternating fields come one to a buffer.
			uint32 buffers = fRate * (fField == V4L2_FIELD_ALTERNATE ? 2 : 1);
			// At 30 frames a second the step is 33333 microseconds, for alternating fields 16666.
			// The rate is read anew each round, so a changed mode is followed at once.
			next += std::chrono::microseconds(1000000 / std::max<uint32>(buffers, 1));
			auto now = std::chrono::steady_clock::now();
			// When delivery has fallen behind, the missed moments are skipped instead of being
			// made up in a burst.
			if (next < now)
				next = now;
			// Others notify fChanged too, but the condition looks only at fQuit, so they do not
			// hasten the next frame. The lock is free during the wait, which lets ioctls and polls
			// in.
			fChanged.wait_until(locker, next, [this]() { return fQuit; });
		}
	});
}


// Each line of the buffer is a line of the picture at the time of its
// field, in the order the field mode lays them out.
void
SimulatedCaptureDeviceIO::_PaintFields(std::vector<uint8>& rgb, uint32& bufferField)
{
	int32 width = static_cast<int32>(fWidth);
	int32 frameLines = static_cast<int32>(fHeight);
	int32 lines = static_cast<int32>(_BufferLines());
	// A brightness of 128 leaves the colours as they are; 138 adds 10 to each component, held
	// within 0 to 255.
	int32 lift = _Find(V4L2_CID_BRIGHTNESS)->value - 128;
	bool flip = _Find(V4L2_CID_HFLIP)->value != 0;
	int32 barWidth = std::max(width / 16, 1);
	// `line` is where the pixels go in the buffer, `frameRow` where they belong in the whole
	// frame. The colour follows the latter, so a single field still shows both halves of the
	// picture.
	auto paintLine = [&](int32 line, int32 frameRow, uint32 time) {
		// The bar moves by its own width each field time and wraps around. At width 640 it is 40
		// wide: time 15 puts it at 600, time 16 at 0. -1 means no bar.
		int32 barLeft = fAnalog ? static_cast<int32>(time * barWidth % width) : -1;
		for (int32 x = 0; x < width; x++) {
			int32 column = x * 2 / width;
			// The flip swaps only the quadrants' columns; the bar keeps its place and direction.
			if (flip)
				column = 1 - column;
			rgb_color color = kQuadrants[(frameRow * 2 / frameLines) * 2 + column];
			// The bar is kept to the upper half, so the lower quadrants look the same at any time.
			if (barLeft >= 0 && x >= barLeft && x < barLeft + barWidth && frameRow < frameLines / 2)
				color = make_color(255, 255, 255);
			uint8* pixel = &rgb[(size_t(line) * width + x) * 3];
			pixel[0] = static_cast<uint8>(std::clamp(color.red + lift, 0, 255));
			pixel[1] = static_cast<uint8>(std::clamp(color.green + lift, 0, 255));
			pixel[2] = static_cast<uint8>(std::clamp(color.blue + lift, 0, 255));
		}
	};
	uint32 time = fFieldTime;
	bufferField = fField;
	switch (fField) {
		case V4L2_FIELD_TOP:
		case V4L2_FIELD_BOTTOM:
			// The top field takes frame rows 0, 2, 4 and so on, the bottom one 1, 3, 5. Time goes
			// on by 2, as the other field passes unseen.
			for (int32 line = 0; line < lines; line++)
				paintLine(line, line * 2 + (fField == V4L2_FIELD_BOTTOM ? 1 : 0), time);
			fFieldTime += 2;
			break;
		case V4L2_FIELD_ALTERNATE:
			for (int32 line = 0; line < lines; line++)
				paintLine(line, line * 2 + (fNextBottom ? 1 : 0), time);
			// The buffer names the field it really holds, since "alternate" would not tell the
			// consumer which one it got.
			bufferField = fNextBottom ? V4L2_FIELD_BOTTOM : V4L2_FIELD_TOP;
			fNextBottom = !fNextBottom;
			fFieldTime++;
			break;
		case V4L2_FIELD_INTERLACED:
		case V4L2_FIELD_INTERLACED_TB:
		case V4L2_FIELD_INTERLACED_BT: {
			// Plain "interlaced" leaves the order to the standard: the bottom field is the older
			// one with 525 lines, the top one otherwise.
			bool bottomFirst = fField == V4L2_FIELD_INTERLACED_BT
				|| (fField == V4L2_FIELD_INTERLACED && (fStandard & V4L2_STD_525_60) != 0);
			for (int32 line = 0; line < lines; line++) {
				bool bottom = line % 2 == 1;
				paintLine(line, line, time + (bottom == bottomFirst ? 0 : 1));
			}
			fFieldTime += 2;
			break;
		}
		case V4L2_FIELD_SEQ_TB:
		case V4L2_FIELD_SEQ_BT: {
			// The older field first.
			int32 first = fField == V4L2_FIELD_SEQ_TB ? 0 : 1;
			for (int32 line = 0; line < lines; line++) {
				bool second = line >= lines / 2;
				int32 row = (second ? line - lines / 2 : line) * 2 + (second ? 1 - first : first);
				paintLine(line, std::min(row, frameLines - 1), time + (second ? 1 : 0));
			}
			fFieldTime += 2;
			break;
		}
		default:
			for (int32 line = 0; line < lines; line++)
				paintLine(line, line, time);
			// A whole frame lasts two field times, so the bar moves as fast as in the interlaced
			// modes.
			fFieldTime += 2;
			break;
	}
}


void
SimulatedCaptureDeviceIO::_Paint(Buffer& buffer)
{
	int width = static_cast<int>(fWidth);
	int height = static_cast<int>(_BufferLines());
	// The scaler reads a little past its source's last line: room for a
	// line more.
	std::vector<uint8> rgb(size_t(width) * (height + 1) * 3);
	_PaintFields(rgb, buffer.field);
	const uint8* source[4] = { rgb.data() };
	int sourceLines[4] = { width * 3 };

	// Stays 0 if anything below fails. The buffer is delivered all the same, as an empty frame.
	buffer.bytesUsed = 0;
	if (fPixelFormat != V4L2_PIX_FMT_MJPEG) {
		AVPixelFormat format
			= fPixelFormat == V4L2_PIX_FMT_GREY ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_YUYV422;
		// Source and target have the same size, so only the pixel format is converted.
		SwsContext* context = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, format,
			SWS_POINT, nullptr, nullptr, nullptr);
		if (context == nullptr)
			return;
		uint8* target[4] = { buffer.memory.data() };
		int targetLines[4] = { static_cast<int>(_BytesPerLine()) };
		sws_scale(context, source, sourceLines, 0, height, target, targetLines);
		sws_freeContext(context);
		buffer.bytesUsed = std::min<uint32>(_ImageSize(), buffer.memory.size());
		return;
	}

	const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
	AVCodecContext* encoder = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
	AVFrame* frame = av_frame_alloc();
	AVPacket* packet = av_packet_alloc();
	if (encoder != nullptr && frame != nullptr && packet != nullptr) {
		encoder->width = width;
		encoder->height = height;
		encoder->pix_fmt = AV_PIX_FMT_YUVJ422P;
		encoder->time_base = { 1, static_cast<int>(fRate) };
		// av_frame_get_buffer() allocates by these three fields, so they have to be set before it.
		frame->format = encoder->pix_fmt;
		frame->width = width;
		frame->height = height;
		SwsContext* context = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height,
			encoder->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
		if (context != nullptr && avcodec_open2(encoder, codec, nullptr) >= 0
			&& av_frame_get_buffer(frame, 0) >= 0) {
			sws_scale(context, source, sourceLines, 0, height, frame->data, frame->linesize);
			if (avcodec_send_frame(encoder, frame) >= 0
				&& avcodec_receive_packet(encoder, packet) >= 0
				&& size_t(packet->size) <= buffer.memory.size()) {
				memcpy(buffer.memory.data(), packet->data, packet->size);
				buffer.bytesUsed = packet->size;
			}
		}
		// The contexts, frame and packet are freed on every path; the free functions accept null.
		sws_freeContext(context);
	}
	av_packet_free(&packet);
	av_frame_free(&frame);
	avcodec_free_context(&encoder);
}


// Affects only listing and opening. Descriptors already open go on working; FailWith() is what
// makes them fail.
void
SimulatedCaptureDeviceIO::SetPresent(bool present)
{
	std::lock_guard<std::mutex> locker(fLock);
	fPresent = present;
}


// Takes a positive errno value, which Ioctl() negates; 0 ends the failure. Waiting polls are woken
// and see POLLERR.
void
SimulatedCaptureDeviceIO::FailWith(int error)
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		fError = error;
	}
	fChanged.notify_all();
}


// Changes a control without a descriptor but by the rules of VIDIOC_S_CTRL: a value out of range
// does nothing, and subscribers hear of a change.
void
SimulatedCaptureDeviceIO::ChangeControl(uint32 id, int32 value)
{
	std::lock_guard<std::mutex> locker(fLock);
	_SetControl(id, value);
}


void
SimulatedCaptureDeviceIO::ChangeControlRange(uint32 id, int32 minimum, int32 maximum)
{
	std::lock_guard<std::mutex> locker(fLock);
	Control* control = _Find(id);
	if (control == nullptr)
		return;
	control->minimum = minimum;
	control->maximum = maximum;
	uint32 changes = V4L2_EVENT_CTRL_CH_RANGE;
	// The value is pulled into the new range. One event carries both changes: with brightness at
	// 128, a maximum of 100 gives a new range and the value 100.
	int32 value = std::clamp(control->value, minimum, maximum);
	if (value != control->value) {
		control->value = value;
		changes |= V4L2_EVENT_CTRL_CH_VALUE;
	}
	_QueueEvent(id, changes);
}


void
SimulatedCaptureDeviceIO::AddControls(int32 count)
{
	std::lock_guard<std::mutex> locker(fLock);
	// Numbering starts at 1 in each call, so a second call would repeat ids, of which _Find() sees
	// only the first.
	for (int32 number = 1; number <= count; number++) {
		fControls.push_back({ ExtraControlID(number), V4L2_CTRL_TYPE_INTEGER,
			"Extra " + std::to_string(number), 0, 100, 1, 50, 50 });
	}
}


uint32
SimulatedCaptureDeviceIO::ExtraControlID(int32 number)
{
	// A driver's own controls of the user class, as vivid has them.
	return V4L2_CID_USER_BASE + 0x1000 + (uint32)number;
}


void
SimulatedCaptureDeviceIO::ChangeControlFlags(uint32 id, uint32 flags)
{
	std::lock_guard<std::mutex> locker(fLock);
	Control* control = _Find(id);
	if (control == nullptr)
		return;
	control->flags = flags;
	_QueueEvent(id, V4L2_EVENT_CTRL_CH_FLAGS);
}


// Changes only what the format ioctls tell; painting and buffer sizes keep to the true layout.
// Zeros bring the true values back.
void
SimulatedCaptureDeviceIO::SetReportedLayout(uint32 bytesPerLine, uint32 imageSize)
{
	std::lock_guard<std::mutex> locker(fLock);
	fReportedBytesPerLine = bytesPerLine;
	fReportedImageSize = imageSize;
}


void
SimulatedCaptureDeviceIO::SetReportedBufferLength(uint32 length)
{
	std::lock_guard<std::mutex> locker(fLock);
	fReportedBufferLength = length;
}


void
SimulatedCaptureDeviceIO::MakeAnalog(bool progressive)
{
	std::lock_guard<std::mutex> locker(fLock);
	fAnalog = true;
	fProgressive = progressive;
	// An analog input does not offer Motion-JPEG, so a format left at it could not be asked for
	// again.
	if (fPixelFormat == V4L2_PIX_FMT_MJPEG)
		fPixelFormat = V4L2_PIX_FMT_YUYV;
	fField = _FieldFor(V4L2_FIELD_NONE);
}


void
SimulatedCaptureDeviceIO::SetStandard(uint64 standard)
{
	std::lock_guard<std::mutex> locker(fLock);
	fStandard = standard;
	// With alternating fields a 525-line standard begins with the bottom field, the others with
	// the top one.
	fNextBottom = (standard & V4L2_STD_525_60) != 0;
}


// Puts the device in a field mode without a format request, even while streaming. One that is not
// analog stays at whole frames.
void
SimulatedCaptureDeviceIO::LeaveField(uint32 field)
{
	std::lock_guard<std::mutex> locker(fLock);
	fField = _FieldFor(field);
}


uint32
SimulatedCaptureDeviceIO::Field()
{
	return _Locked(fField);
}


int32
SimulatedCaptureDeviceIO::NextBarLeft()
{
	std::lock_guard<std::mutex> locker(fLock);
	// The same sum as in _PaintFields(), so the two must change together: at field time 3 and
	// width 640 the bar will be at 120.
	return static_cast<int32>(fFieldTime * std::max<uint32>(fWidth / 16, 1) % fWidth);
}


void
SimulatedCaptureDeviceIO::SetPixelAspect(uint32 numerator, uint32 denominator)
{
	std::lock_guard<std::mutex> locker(fLock);
	fPixelAspect = { numerator, denominator };
}


void
SimulatedCaptureDeviceIO::SetCrop(uint32 width, uint32 height)
{
	std::lock_guard<std::mutex> locker(fLock);
	fCropWidth = width;
	fCropHeight = height;
}


int32
SimulatedCaptureDeviceIO::CountStreamOns()
{
	return _Locked(fStreamOns);
}


int32
SimulatedCaptureDeviceIO::CountPolls()
{
	return _Locked(fPolls);
}


int32
SimulatedCaptureDeviceIO::ControlValue(uint32 id)
{
	std::lock_guard<std::mutex> locker(fLock);
	Control* control = _Find(id);
	// An unknown id gives 0 too, which cannot be told from a control whose value is 0.
	return control != nullptr ? control->value : 0;
}


uint32
SimulatedCaptureDeviceIO::PixelFormat()
{
	return _Locked(fPixelFormat);
}


uint32
SimulatedCaptureDeviceIO::Width()
{
	return _Locked(fWidth);
}


uint32
SimulatedCaptureDeviceIO::Height()
{
	return _Locked(fHeight);
}


uint32
SimulatedCaptureDeviceIO::Rate()
{
	return _Locked(fRate);
}


std::vector<uint8>
SimulatedCaptureDeviceIO::LastFrameBytes()
{
	std::lock_guard<std::mutex> locker(fLock);
	// Nothing has been filled yet, or fewer buffers were requested since and the index no longer
	// exists.
	if (fLastFilled < 0 || size_t(fLastFilled) >= fBuffers.size())
		return {};
	const Buffer& buffer = fBuffers[fLastFilled];
	// A copy of only the bytes the frame used, so it stays as it is when the buffer is filled
	// again.
	return std::vector<uint8>(buffer.memory.begin(), buffer.memory.begin() + buffer.bytesUsed);
}


int32
SimulatedCaptureDeviceIO::CountOpenDescriptors()
{
	std::lock_guard<std::mutex> locker(fLock);
	return static_cast<int32>(fOpen.size());
}
