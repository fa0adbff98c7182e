/*
 * Drives a single-planar V4L2 capture device with memory-mapped buffers, passing its requests
 * through a CaptureDeviceIO that reports failure as a negative errno value. Open() comes first,
 * then the queries and SetMode(), then StartStreaming(); from there the caller alternates Poll(),
 * a dequeue and Requeue(). The mode last read or set is kept in fMode, and StartStreaming()
 * measures the driver's buffers against its image size. The mappings in fBuffers are indexed by
 * the driver's own buffer numbers, and a dequeued frame only points into them, so it is valid
 * until it is requeued or streaming stops. No lock is taken here: calls from several threads must
 * be serialized by the caller.
 */
#include "CaptureDevice.h"

#include <algorithm>
#include <errno.h>
#include <linux/videodev2.h>
#include <numeric>
#include <poll.h>
#include <string.h>

#include "CaptureDeviceIO.h"


namespace {

// The capture format that asks a device for the mode `wanted`.
v4l2_format
FormatFor(const CaptureMode& wanted)
{
	// Fields left at zero, the line stride among them, are for the driver to fill in. It may also
	// change the size or pixel format asked for, so callers have to read the answer back.
	v4l2_format format = {};
	format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	format.fmt.pix.pixelformat = wanted.pixelFormat;
	format.fmt.pix.width = wanted.size.width;
	format.fmt.pix.height = wanted.size.height;
	format.fmt.pix.field = wanted.field;
	return format;
}

// Sizes offered out of a device's stepwise or continuous range.
const CaptureSize kCommonSizes[] = {
	{ 160, 120 },
	{ 320, 240 },
	{ 352, 288 },
	{ 640, 360 },
	{ 640, 480 },
	{ 800, 600 },
	{ 1024, 768 },
	{ 1280, 720 },
	{ 1280, 960 },
	{ 1920, 1080 },
	{ 2560, 1440 },
	{ 3840, 2160 },
};

// Frame rates offered out of a range of intervals.
const uint32 kCommonRates[] = { 5, 10, 15, 20, 24, 25, 30, 50, 60 };

// No device offers more than this many of anything; a list that does not
// end is cut there.
const uint32 kMaximumEntries = 256;
// Pixels wider or taller than this are a driver's mistake.
const double kMaximumPixelAspect = 4;
const uint32 kMaximumLines = 16384;


// Turns a CaptureDeviceIO result into a status. Two of the mappings steer control flow here:
// B_WOULD_BLOCK ends the drain in DequeueNewest(), and B_ENTRY_NOT_FOUND tells NextEvent() that
// its queue is empty.
status_t
StatusFor(int error)
{
	switch (error) {
		case 0:
			return B_OK;
		case -EAGAIN:
			return B_WOULD_BLOCK;
		case -ENODEV:
		case -ENXIO:
			return B_DEV_NOT_READY;
		case -EINVAL:
			return B_BAD_VALUE;
		case -ENOMEM:
			return B_NO_MEMORY;
		case -EBUSY:
			return B_BUSY;
		case -ENOENT:
			return B_ENTRY_NOT_FOUND;
		case -EACCES:
		case -EPERM:
			return B_PERMISSION_DENIED;
		// Errors without a case of their own, such as -ERANGE, become B_IO_ERROR; positive results
		// count as success.
		default:
			return error < 0 ? B_IO_ERROR : B_OK;
	}
}


// Driver names sit in fixed arrays, and one that fills its array need not end in a zero, so the
// length is bounded by the array size.
std::string
TextOf(const uint8* text, size_t size)
{
	return std::string(
		reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), size));
}


// Steps count from the minimum, not from zero: with a minimum of 160 and a step of 16, 352 fits
// (192 is 12 steps) but 360 does not (200 leaves 8).
bool
OnStep(uint32 value, uint32 minimum, uint32 maximum, uint32 step)
{
	if (value < minimum || value > maximum)
		return false;
	// A step of 0 is treated as 1, which also keeps the remainder from dividing by zero.
	return step <= 1 || (value - minimum) % step == 0;
}


// The entries in their first order, each once: a range's common values
// can repeat its ends.
template <typename Entry>
std::vector<Entry>
WithoutRepeats(const std::vector<Entry>& entries)
{
	std::vector<Entry> unique;
	for (const Entry& entry : entries) {
		if (std::find(unique.begin(), unique.end(), entry) == unique.end())
			unique.push_back(entry);
	}
	return unique;
}

} // namespace


CaptureDevice::CaptureDevice(CaptureDeviceIO& io)
	: fIO(io),
	  fFD(-1),
	  fStreaming(false)
{
}


CaptureDevice::~CaptureDevice()
{
	Close();
}


status_t
CaptureDevice::_Ioctl(unsigned long request, void* argument)
{
	if (fFD < 0)
		return B_NO_INIT;
	return StatusFor(fIO.Ioctl(fFD, request, argument));
}


// Lets go of a device opened before, even when the new one then fails to open. On failure no
// descriptor stays open, and the path and card name are not updated.
status_t
CaptureDevice::Open(const char* path)
{
	Close();
	int fd = fIO.Open(path);
	if (fd < 0)
		return StatusFor(fd);
	// Has to be set before the first _Ioctl(), which answers B_NO_INIT without a descriptor.
	fFD = fd;
	v4l2_capability capability = {};
	status_t status = _Ioctl(VIDIOC_QUERYCAP, &capability);
	// One piece of hardware can have several nodes. The plain capabilities cover them all, while
	// device_caps describes just the node opened, so it is preferred where the driver fills it in.
	uint32 caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps
																		: capability.capabilities;
	if (status == B_OK
		&& ((caps & V4L2_CAP_VIDEO_CAPTURE) == 0 || (caps & V4L2_CAP_STREAMING) == 0)) {
		status = B_UNSUPPORTED;
	}
	if (status != B_OK) {
		Close();
		return status;
	}
	fPath = path;
	fCardName = TextOf(capability.card, sizeof(capability.card));
	if (fCardName.empty())
		fCardName = fPath;
	return B_OK;
}


void
CaptureDevice::Close()
{
	if (fFD < 0)
		return;
	// Needs the descriptor still open, as it stops the stream and frees the buffers through it.
	StopStreaming();
	fIO.Close(fFD);
	fFD = -1;
}


// The driver ends its list by refusing the next index. Other errors end it the same way, so a
// failing device gives a short or empty list rather than an error.
std::vector<CaptureFormat>
CaptureDevice::Formats()
{
	std::vector<CaptureFormat> formats;
	for (uint32 index = 0; index < kMaximumEntries; index++) {
		v4l2_fmtdesc description = {};
		description.index = index;
		description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		if (_Ioctl(VIDIOC_ENUM_FMT, &description) != B_OK)
			break;
		CaptureFormat format;
		format.pixelFormat = description.pixelformat;
		format.description = TextOf(description.description, sizeof(description.description));
		formats.push_back(format);
	}
	return formats;
}


// Drivers list either discrete sizes, one for each index, or a single range. A range becomes its
// minimum, the common sizes that fit its steps, and its maximum: a continuous 320x240 to 640x480
// gives 320x240, 352x288, 640x360 and 640x480.
std::vector<CaptureSize>
CaptureDevice::SizesFor(uint32 pixelFormat)
{
	std::vector<CaptureSize> sizes;
	for (uint32 index = 0; index < kMaximumEntries; index++) {
		v4l2_frmsizeenum size = {};
		size.index = index;
		size.pixel_format = pixelFormat;
		if (_Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) != B_OK)
			break;
		if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
			if (size.discrete.width > 0 && size.discrete.height > 0)
				sizes.push_back({ size.discrete.width, size.discrete.height });
			continue;
		}
		// A range is the only answer there is.
		const v4l2_frmsize_stepwise& range = size.stepwise;
		// An empty or inverted range cannot be offered; the sizes found so far are still returned.
		if (range.min_width == 0 || range.min_height == 0 || range.max_width < range.min_width
			|| range.max_height < range.min_height) {
			break;
		}
		uint32 widthStep = size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS ? 1 : range.step_width;
		uint32 heightStep = size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS ? 1 : range.step_height;
		sizes.push_back({ range.min_width, range.min_height });
		for (const CaptureSize& common : kCommonSizes) {
			if (OnStep(common.width, range.min_width, range.max_width, widthStep)
				&& OnStep(common.height, range.min_height, range.max_height, heightStep)) {
				sizes.push_back(common);
			}
		}
		sizes.push_back({ range.max_width, range.max_height });
		break;
	}
	return WithoutRepeats(sizes);
}


// Intervals are seconds for each frame, as fractions. A range from 1/60 to 1/10 gives 1/60, 1/50,
// 1/30, 1/25, 1/24, 1/20, 1/15 and 1/10: both ends as the driver states them, with the common
// rates strictly between.
std::vector<CaptureInterval>
CaptureDevice::IntervalsFor(uint32 pixelFormat, CaptureSize captureSize)
{
	std::vector<CaptureInterval> intervals;
	for (uint32 index = 0; index < kMaximumEntries; index++) {
		v4l2_frmivalenum interval = {};
		interval.index = index;
		interval.pixel_format = pixelFormat;
		interval.width = captureSize.width;
		interval.height = captureSize.height;
		if (_Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &interval) != B_OK)
			break;
		if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
			if (interval.discrete.numerator > 0 && interval.discrete.denominator > 0)
				intervals.push_back({ interval.discrete.numerator, interval.discrete.denominator });
			continue;
		}
		const v4l2_frmival_stepwise& range = interval.stepwise;
		if (range.min.numerator == 0 || range.min.denominator == 0 || range.max.numerator == 0
			|| range.max.denominator == 0) {
			break;
		}
		// Shortest interval (fastest rate) first, as devices list them.
		double shortest = double(range.min.numerator) / range.min.denominator;
		double longest = double(range.max.numerator) / range.max.denominator;
		intervals.push_back({ range.min.numerator, range.min.denominator });
		// Walks the rates from the highest down, so that intervals grow. The index is signed
		// because the loop ends at -1.
		for (int32 i = sizeof(kCommonRates) / sizeof(kCommonRates[0]) - 1; i >= 0; i--) {
			double seconds = 1.0 / kCommonRates[i];
			if (seconds > shortest && seconds < longest)
				intervals.push_back({ 1, kCommonRates[i] });
		}
		intervals.push_back({ range.max.numerator, range.max.denominator });
		break;
	}
	return WithoutRepeats(intervals);
}


// Checks a driver's answer before its numbers are used for buffer sizes and arithmetic, then
// copies it to the mode. The interval, pixel shape and field order are not filled in here. After a
// failure the mode may be partly written.
status_t
CaptureDevice::_CheckFormat(const void* answer, CaptureMode* mode) const
{
	const v4l2_format& format = *static_cast<const v4l2_format*>(answer);
	const v4l2_pix_format& pixels = format.fmt.pix;
	if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || pixels.width == 0 || pixels.height == 0
		|| pixels.width > 16384 || pixels.height > 16384 || pixels.sizeimage == 0) {
		return B_BAD_DATA;
	}
	// Uncompressed lines must fit their pixels' bytes, and the image its
	// lines; the decoder checks the rest against the pixel format.
	if (pixels.bytesperline != 0
		&& uint64(pixels.bytesperline) * pixels.height > uint64(pixels.sizeimage)) {
		return B_BAD_DATA;
	}
	mode->pixelFormat = pixels.pixelformat;
	mode->size = { pixels.width, pixels.height };
	mode->bytesPerLine = pixels.bytesperline;
	mode->imageSize = pixels.sizeimage;
	mode->colorspace = pixels.colorspace;
	mode->ycbcrEncoding = pixels.ycbcr_enc;
	mode->quantization = pixels.quantization;
	// A driver that leaves the field open sends whole frames.
	mode->field = pixels.field == V4L2_FIELD_ANY ? uint32(V4L2_FIELD_NONE) : pixels.field;
	// Later values of the field enumeration are unknown here, so such a mode is refused rather
	// than shown with its lines in the wrong order.
	if (mode->field > V4L2_FIELD_INTERLACED_BT)
		return B_BAD_DATA;
	return B_OK;
}


// Plain interlaced frames come in the order of the video standard: NTSC's
// bottom field first, every other's top first.
void
CaptureDevice::_ReadFieldOrder(CaptureMode* mode)
{
	// Also the answer for a device that reports no standard, or one whose standards include
	// 625-line ones. The other interlaced field values name their order themselves.
	mode->bottomFirst = false;
	if (mode->field != V4L2_FIELD_INTERLACED)
		return;
	v4l2_std_id standard = 0;
	if (_Ioctl(VIDIOC_G_STD, &standard) == B_OK)
		mode->bottomFirst = (standard & V4L2_STD_525_60) != 0 && (standard & V4L2_STD_625_50) == 0;
}


// The pixel aspect that analog inputs report is that of the full picture
// unscaled; a picture scaled from its crop rectangle has pixels of another
// shape.
void
CaptureDevice::_ReadPixelShape(CaptureMode* mode)
{
	// A field shown as a picture of its own has half a frame's lines.
	bool singleField = mode->field == V4L2_FIELD_TOP || mode->field == V4L2_FIELD_BOTTOM;
	// This default stays in force through each early return below: square pixels, or for a single
	// field pixels twice as high as wide, since each line stands for two.
	mode->pixelWidth = 1;
	mode->pixelHeight = singleField ? 2 : 1;
	v4l2_cropcap capabilities = {};
	capabilities.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	if (_Ioctl(VIDIOC_CROPCAP, &capabilities) != B_OK)
		return;
	// The fraction is the pixel's height over its width.
	const v4l2_fract& aspect = capabilities.pixelaspect;
	if (aspect.numerator == 0 || aspect.denominator == 0)
		return;
	// Width over height, the inverse of the driver's fraction: 54/59 means pixels 59 wide and 54
	// high.
	double shape = double(aspect.denominator) / aspect.numerator;
	if (shape > kMaximumPixelAspect || shape < 1 / kMaximumPixelAspect)
		return;
	// The default rectangle stands in for the crop where the driver cannot report the current one.
	v4l2_rect crop = capabilities.defrect;
	v4l2_selection selection = {};
	selection.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	selection.target = V4L2_SEL_TGT_CROP;
	if (_Ioctl(VIDIOC_G_SELECTION, &selection) == B_OK)
		crop = selection.r;
	uint64 width = aspect.denominator;
	uint64 height = aspect.numerator;
	// The crop rectangle counts a frame's lines; a mode of fields weaves
	// alternating ones into frames, and shows single ones as they are.
	uint64 lines = mode->size.height;
	if (mode->field == V4L2_FIELD_ALTERNATE)
		lines *= 2;
	if (crop.width > 0 && crop.height > 0 && crop.width <= kMaximumLines
		&& crop.height <= kMaximumLines) {
		// Each direction is scaled by crop over output size, multiplied crosswise to stay in
		// integers. Square pixels cropped at 720x480 and delivered as 640x480 give 345600 to
		// 307200, or 9:8. With the sides limited to 16384 and the lines at most doubled, the
		// products stay within 2^61.
		width *= uint64(crop.width) * lines;
		height *= uint64(mode->size.width) * crop.height;
		if (height == 0 || double(width) / height > kMaximumPixelAspect
			|| double(width) / height < 1 / kMaximumPixelAspect) {
			return;
		}
	}
	uint64 divisor = std::gcd(width, height);
	mode->pixelWidth = static_cast<uint32>(width / divisor);
	mode->pixelHeight = static_cast<uint32>(height / divisor);
}


// Asks the device rather than returning the stored mode, and stores the answer in fMode. A device
// that reports no frame interval still succeeds, with the interval left as a new CaptureMode has
// it.
status_t
CaptureDevice::CurrentMode(CaptureMode* outMode)
{
	v4l2_format format = {};
	format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	status_t status = _Ioctl(VIDIOC_G_FMT, &format);
	if (status != B_OK)
		return status;
	CaptureMode mode;
	status = _CheckFormat(&format, &mode);
	if (status != B_OK)
		return status;
	_ReadPixelShape(&mode);
	_ReadFieldOrder(&mode);
	v4l2_streamparm parameters = {};
	parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	if (_Ioctl(VIDIOC_G_PARM, &parameters) == B_OK) {
		const v4l2_fract& frame = parameters.parm.capture.timeperframe;
		if (frame.numerator > 0 && frame.denominator > 0)
			mode.interval = { frame.numerator, frame.denominator };
	}
	fMode = mode;
	*outMode = mode;
	return B_OK;
}


status_t
CaptureDevice::SetMode(const CaptureMode& wanted, CaptureMode* outMode)
{
	// The mapped buffers were checked against the present image size, so the mode may not change
	// under them.
	if (fStreaming)
		return B_BUSY;
	v4l2_format format = FormatFor(wanted);
	status_t status = _Ioctl(VIDIOC_S_FMT, &format);
	if (status != B_OK)
		return status;
	CaptureMode mode;
	status = _CheckFormat(&format, &mode);
	if (status != B_OK)
		return status;
	_ReadPixelShape(&mode);
	_ReadFieldOrder(&mode);
	if (wanted.interval.numerator > 0 && wanted.interval.denominator > 0) {
		v4l2_streamparm parameters = {};
		parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		parameters.parm.capture.timeperframe.numerator = wanted.interval.numerator;
		parameters.parm.capture.timeperframe.denominator = wanted.interval.denominator;
		// Devices without frame-rate control refuse; they stream at their own.
		_Ioctl(VIDIOC_S_PARM, &parameters);
	}
	// Read back even after a request, because the driver may choose another interval than the one
	// asked for; the stored mode holds what it reports.
	v4l2_streamparm parameters = {};
	parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	if (_Ioctl(VIDIOC_G_PARM, &parameters) == B_OK) {
		const v4l2_fract& frame = parameters.parm.capture.timeperframe;
		if (frame.numerator > 0 && frame.denominator > 0)
			mode.interval = { frame.numerator, frame.denominator };
	}
	fMode = mode;
	if (outMode != nullptr)
		*outMode = mode;
	return B_OK;
}


// Asks what the driver would make of a mode without changing the device or fMode, so it can be
// used while streaming. Only what _CheckFormat() copies is filled in, and outMode must not be
// null.
status_t
CaptureDevice::TryMode(const CaptureMode& wanted, CaptureMode* outMode)
{
	v4l2_format format = FormatFor(wanted);
	status_t status = _Ioctl(VIDIOC_TRY_FMT, &format);
	if (status != B_OK)
		return status;
	return _CheckFormat(&format, outMode);
}


// Requests the buffers, then maps and queues each one before the stream is switched on. When
// already streaming it succeeds at once and ignores bufferCount. The driver may grant a different
// number than asked, so the loop goes by request.count.
status_t
CaptureDevice::StartStreaming(int32 bufferCount)
{
	if (fStreaming)
		return B_OK;
	// An image size of 0 means no mode has been stored yet. CurrentMode() fills fMode as a side
	// effect; the local copy is not needed.
	if (fMode.imageSize == 0) {
		CaptureMode mode;
		status_t status = CurrentMode(&mode);
		if (status != B_OK)
			return status;
	}
	v4l2_requestbuffers request = {};
	request.count = bufferCount;
	request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	request.memory = V4L2_MEMORY_MMAP;
	status_t status = _Ioctl(VIDIOC_REQBUFS, &request);
	if (status != B_OK)
		return status;
	if (request.count == 0 || request.count > 32) {
		StopStreaming();
		return B_BAD_DATA;
	}
	for (uint32 index = 0; index < request.count && status == B_OK; index++) {
		v4l2_buffer buffer = {};
		buffer.index = index;
		buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		buffer.memory = V4L2_MEMORY_MMAP;
		status = _Ioctl(VIDIOC_QUERYBUF, &buffer);
		// A buffer shorter than the image would be read past its end.
		if (status == B_OK && buffer.length < fMode.imageSize)
			status = B_BAD_DATA;
		if (status != B_OK)
			break;
		void* address = fIO.Map(fFD, buffer.length, buffer.m.offset);
		if (address == nullptr) {
			status = B_NO_MEMORY;
			break;
		}
		// Recorded before queueing, so that a failed queue request still gets the mapping undone.
		// Pushing in index order keeps the position in fBuffers equal to the driver's buffer
		// number, which _Dequeue() and Requeue() rely on.
		fBuffers.push_back({ address, buffer.length });
		status = _Ioctl(VIDIOC_QBUF, &buffer);
	}
	if (status == B_OK) {
		int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		status = _Ioctl(VIDIOC_STREAMON, &type);
	}
	if (status != B_OK) {
		// Set so that StopStreaming() does not return early when the failure came before the first
		// mapping: the driver's buffers have been allocated by then and must be given back.
		fStreaming = true;
		StopStreaming();
		return status;
	}
	fStreaming = true;
	return B_OK;
}


// Does nothing if there is neither a stream nor a mapping. Otherwise data pointers in frames
// handed out earlier become invalid.
void
CaptureDevice::StopStreaming()
{
	if (!fStreaming && fBuffers.empty())
		return;
	int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	// Results are ignored so that the mappings are removed even if the device no longer answers.
	// The order matters: the driver stops filling the buffers, they are unmapped, and then a
	// request for 0 buffers frees them, which drivers may refuse while mappings remain.
	_Ioctl(VIDIOC_STREAMOFF, &type);
	_Unmap();
	v4l2_requestbuffers request = {};
	request.count = 0;
	request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	request.memory = V4L2_MEMORY_MMAP;
	_Ioctl(VIDIOC_REQBUFS, &request);
	fStreaming = false;
}


void
CaptureDevice::_Unmap()
{
	for (const MappedBuffer& buffer : fBuffers)
		fIO.Unmap(buffer.address, buffer.length);
	fBuffers.clear();
}


// Waits for a frame, a control event or both, and returns B_TIMED_OUT when neither came in time.
// Both outputs are cleared first, so they are valid on failure too.
status_t
CaptureDevice::Poll(bool frames, int timeoutMs, bool* outFrame, bool* outEvent)
{
	*outFrame = false;
	*outEvent = false;
	if (fFD < 0)
		return B_NO_INIT;
	// Frames are asked for only when the caller wants them; otherwise one left waiting would end
	// each wait at once.
	short wanted = POLLPRI | (frames ? POLLIN : 0);
	int result = fIO.Poll(fFD, wanted, timeoutMs);
	if (result < 0)
		return StatusFor(result);
	if (result == 0)
		return B_TIMED_OUT;
	*outEvent = (result & POLLPRI) != 0;
	*outFrame = frames && (result & POLLIN) != 0;
	// An error on the node with nothing else to say: it has gone.
	if ((result & (POLLERR | POLLHUP | POLLNVAL)) != 0 && !*outFrame && !*outEvent)
		return B_DEV_NOT_READY;
	// An error reported along with a frame or an event still gives B_OK, so that what is waiting
	// can be taken first.
	return B_OK;
}


// Takes one filled buffer from the driver without copying it. On success the buffer is the
// caller's until Requeue(); one never given back is lost to the stream.
status_t
CaptureDevice::_Dequeue(CaptureFrame* outFrame)
{
	v4l2_buffer buffer = {};
	buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	buffer.memory = V4L2_MEMORY_MMAP;
	status_t status = _Ioctl(VIDIOC_DQBUF, &buffer);
	if (status != B_OK)
		return status;
	// The index comes from the driver and is checked before it selects a mapping.
	if (buffer.index >= fBuffers.size())
		return B_BAD_DATA;
	const MappedBuffer& mapped = fBuffers[buffer.index];
	outFrame->index = static_cast<int32>(buffer.index);
	outFrame->data = static_cast<const uint8*>(mapped.address);
	// Never more than the mapping holds, whatever the device says.
	outFrame->bytesUsed = std::min<size_t>(buffer.bytesused, mapped.length);
	// Seconds and microseconds joined into microseconds: 12 s and 345678 us give 12345678.
	outFrame->timestamp
		= bigtime_t(buffer.timestamp.tv_sec) * 1000000 + bigtime_t(buffer.timestamp.tv_usec);
	outFrame->field = buffer.field;
	outFrame->sequence = buffer.sequence;
	// A damaged frame is delivered with no bytes instead of as an error, because its buffer was
	// dequeued and still has to be requeued.
	if ((buffer.flags & V4L2_BUF_FLAG_ERROR) != 0)
		outFrame->bytesUsed = 0;
	return B_OK;
}


// Drains the waiting frames and keeps the last, giving each older one back, so the caller holds a
// single buffer. With three frames waiting, the first two are requeued and the third is returned.
// B_WOULD_BLOCK on the first dequeue means that none was ready.
status_t
CaptureDevice::DequeueNewest(CaptureFrame* outFrame)
{
	if (!fStreaming)
		return B_NO_INIT;
	CaptureFrame newest;
	status_t status = _Dequeue(&newest);
	if (status != B_OK)
		return status;
	// Limited to the number of buffers: those requeued here can be filled again meanwhile, and a
	// fast device could otherwise keep the loop going.
	for (size_t i = 0; i < fBuffers.size(); i++) {
		CaptureFrame next;
		status = _Dequeue(&next);
		if (status == B_WOULD_BLOCK)
			break;
		if (status != B_OK) {
			// The frame in hand would not reach the caller on this path, so its buffer goes back
			// first.
			Requeue(newest);
			return status;
		}
		// Late: a newer frame is there.
		Requeue(newest);
		newest = next;
	}
	*outFrame = newest;
	return B_OK;
}


// Takes frames in the order they were filled and skips none, for callers that need each one; a
// slow caller falls behind instead.
status_t
CaptureDevice::DequeueOldest(CaptureFrame* outFrame)
{
	if (!fStreaming)
		return B_NO_INIT;
	return _Dequeue(outFrame);
}


// Gives a frame's buffer back to be filled again, after which its data must not be read. Once
// streaming has stopped there are no buffers, and an old frame gets B_BAD_INDEX. Frames must not
// be kept across a restart, where the same index names a new buffer.
status_t
CaptureDevice::Requeue(const CaptureFrame& frame)
{
	if (frame.index < 0 || size_t(frame.index) >= fBuffers.size())
		return B_BAD_INDEX;
	v4l2_buffer buffer = {};
	buffer.index = frame.index;
	buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	buffer.memory = V4L2_MEMORY_MMAP;
	return _Ioctl(VIDIOC_QBUF, &buffer);
}


// Walks the controls by asking for the next id above the last one, since ids have wide gaps
// between them. Class entries are headings: their name is remembered and given to the controls
// that follow.
std::vector<CaptureControl>
CaptureDevice::Controls()
{
	std::vector<CaptureControl> controls;
	std::string className;
	uint32 id = V4L2_CTRL_FLAG_NEXT_CTRL;
	// The limit of 1024 counts headings and skipped controls too, not just those offered.
	for (uint32 count = 0; count < kMaximumEntries * 4; count++) {
		v4l2_queryctrl query = {};
		query.id = id;
		if (_Ioctl(VIDIOC_QUERYCTRL, &query) != B_OK)
			break;
		// A device that answers with the same control again would never end.
		if ((query.id & ~V4L2_CTRL_FLAG_NEXT_CTRL) <= (id & ~V4L2_CTRL_FLAG_NEXT_CTRL)
			&& id != V4L2_CTRL_FLAG_NEXT_CTRL) {
			break;
		}
		// Moved on before any of the checks below, so that skipping a control still advances the
		// walk.
		id = query.id | V4L2_CTRL_FLAG_NEXT_CTRL;
		if (query.type == V4L2_CTRL_TYPE_CTRL_CLASS) {
			className = TextOf(query.name, sizeof(query.name));
			continue;
		}
		if ((query.flags & V4L2_CTRL_FLAG_DISABLED) != 0)
			continue;
		switch (query.type) {
			case V4L2_CTRL_TYPE_INTEGER:
			case V4L2_CTRL_TYPE_BOOLEAN:
			case V4L2_CTRL_TYPE_MENU:
			case V4L2_CTRL_TYPE_INTEGER_MENU:
			case V4L2_CTRL_TYPE_BUTTON:
				break;
			default:
				// Strings, 64-bit values and compound controls are not offered.
				continue;
		}
		if (query.maximum < query.minimum)
			continue;
		CaptureControl control;
		control.id = query.id;
		control.type = query.type;
		control.name = TextOf(query.name, sizeof(query.name));
		control.minimum = query.minimum;
		control.maximum = query.maximum;
		control.step = query.step;
		control.defaultValue = query.default_value;
		control.flags = query.flags;
		control.className = className.empty() ? "Controls" : className;
		if (query.type == V4L2_CTRL_TYPE_MENU || query.type == V4L2_CTRL_TYPE_INTEGER_MENU) {
			// Menus may have holes: with values 0 to 3 and 2 refused, the items are 0, 1 and 3,
			// each keeping its own value. The counter is 64 bits wide so that it can pass the
			// largest 32-bit maximum and end the loop.
			for (int64 value = query.minimum;
				 value <= query.maximum && control.items.size() < kMaximumEntries; value++) {
				v4l2_querymenu item = {};
				item.id = query.id;
				item.index = static_cast<uint32>(value);
				if (_Ioctl(VIDIOC_QUERYMENU, &item) != B_OK)
					continue;
				std::string name = query.type == V4L2_CTRL_TYPE_MENU
					? TextOf(item.name, sizeof(item.name))
					: std::to_string(item.value);
				control.items.push_back({ static_cast<int32>(value), name });
			}
			// A menu without a single selectable item offers no choice, so it is dropped.
			if (control.items.empty())
				continue;
		}
		controls.push_back(control);
	}
	return controls;
}


// The output is written only on success.
status_t
CaptureDevice::GetControl(uint32 id, int32* outValue)
{
	v4l2_control control = {};
	control.id = id;
	status_t status = _Ioctl(VIDIOC_G_CTRL, &control);
	if (status == B_OK)
		*outValue = control.value;
	return status;
}


// The driver may adjust the value, and its answer is not passed on; GetControl() tells what is in
// force.
status_t
CaptureDevice::SetControl(uint32 id, int32 value)
{
	v4l2_control control = {};
	control.id = id;
	control.value = value;
	return _Ioctl(VIDIOC_S_CTRL, &control);
}


// Subscribed changes show up as outEvent in Poll() and are fetched with NextEvent(). One refusal
// does not stop the rest: the remaining controls are still subscribed, and the last error is
// returned.
status_t
CaptureDevice::SubscribeControlEvents(const std::vector<CaptureControl>& controls)
{
	status_t result = B_OK;
	for (const CaptureControl& control : controls) {
		v4l2_event_subscription subscription = {};
		subscription.type = V4L2_EVENT_CTRL;
		subscription.id = control.id;
		status_t status = _Ioctl(VIDIOC_SUBSCRIBE_EVENT, &subscription);
		if (status != B_OK)
			result = status;
	}
	return result;
}


// Takes one event from the queue. Several may be waiting after a single Poll(), so call it until
// it returns B_WOULD_BLOCK.
status_t
CaptureDevice::NextEvent(v4l2_event* outEvent)
{
	memset(outEvent, 0, sizeof(*outEvent));
	status_t status = _Ioctl(VIDIOC_DQEVENT, outEvent);
	// Without an event waiting, the kernel answers ENOENT.
	if (status == B_ENTRY_NOT_FOUND)
		return B_WOULD_BLOCK;
	return status;
}
