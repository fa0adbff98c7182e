#include "VideoFrameConverter.h"

#include <algorithm>
#include <limits.h>
#include <memory>
#include <string.h>

#include <MediaDefs.h>

#include "ClipData.h"
#include "PixelFormat.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}


namespace {

// Scratch rows start on this boundary, as the scaler's vector code likes.
const int32 kScratchAlignment = 64;

// Room after the last line of a trial conversion for what the scaler may
// write past it.
const size_t kTrialGuardSize = 256;
const uint8 kTrialGuard = 0xE7;


struct FrameDeleter {
	void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

typedef std::unique_ptr<AVFrame, FrameDeleter> FramePointer;


void
KeepMemory(void*, uint8_t*)
{
	// The memory wrapped for the scaler belongs to the caller.
}


AVPixelFormat
ScalerFormatFor(color_space space)
{
	switch (space) {
		case B_RGB32:
			// B_RGB32 lies in memory as blue, green, red, alpha.
			return AV_PIX_FMT_BGRA;
		case B_RGB16:
			return AV_PIX_FMT_RGB565LE;
		case B_RGB15:
			return AV_PIX_FMT_RGB555LE;
		case B_CMAP8:
			// Through the palette's 15-bit index.
			return AV_PIX_FMT_RGB555LE;
		default:
			return AV_PIX_FMT_NONE;
	}
}


// Drops what a frame references when the scope ends, and keeps the frame
// for the next conversion.
class FrameReferences {
public:
	explicit FrameReferences(AVFrame* frame)
		: fFrame(frame)
	{
	}
	~FrameReferences() { av_frame_unref(fFrame); }

	FrameReferences(const FrameReferences&) = delete;
	FrameReferences& operator=(const FrameReferences&) = delete;

private:
	AVFrame* fFrame;
};


// Makes the unreferenced frame one the scaler may keep a reference to,
// over memory it does not own.
bool
WrapMemory(AVFrame* frame, AVPixelFormat format, int32 width, int32 height, uint8* base,
	size_t size, int32 bytesPerRow)
{
	frame->buf[0] = av_buffer_create(base, size, &KeepMemory, nullptr, 0);
	if (frame->buf[0] == nullptr)
		return false;
	frame->format = format;
	frame->width = width;
	frame->height = height;
	frame->data[0] = base;
	frame->linesize[0] = bytesPerRow;
	return true;
}


// The frame made to describe that memory as WrapMemory() makes it, kept
// as it is when it does already (the frame buffer stays where it is from
// frame to frame).
bool
DescribeMemory(AVFrame* frame, AVPixelFormat format, int32 width, int32 height, uint8* base,
	size_t size, int32 bytesPerRow)
{
	if (frame->buf[0] != nullptr && frame->data[0] == base && size_t(frame->buf[0]->size) == size
		&& frame->format == format && frame->width == width && frame->height == height
		&& frame->linesize[0] == bytesPerRow) {
		return true;
	}
	av_frame_unref(frame);
	return WrapMemory(frame, format, width, height, base, size, bytesPerRow);
}


// Makes the unreferenced frame the source, reference-counted, so that the
// scaler references it instead of copying it.
bool
ReferenceSource(AVFrame* frame, const AVFrame* source)
{
	if (source->buf[0] != nullptr)
		return av_frame_ref(frame, source) >= 0;
	frame->buf[0] = av_buffer_create(source->data[0], 1, &KeepMemory, nullptr, 0);
	if (frame->buf[0] == nullptr)
		return false;
	frame->format = source->format;
	frame->width = source->width;
	frame->height = source->height;
	frame->color_range = source->color_range;
	frame->colorspace = source->colorspace;
	frame->sample_aspect_ratio = source->sample_aspect_ratio;
	for (int i = 0; i < AV_NUM_DATA_POINTERS; i++) {
		frame->data[i] = source->data[i];
		frame->linesize[i] = source->linesize[i];
	}
	return true;
}


// A picture that shrinks is averaged over the source pixels each target
// pixel covers, which keeps fine detail from aliasing and costs less than
// the bilinear filter the scaler widens for shrinking (0.76 against 1.25 ms
// for 1920x1080 into 640x360); one that keeps its size or grows is
// interpolated bilinearly.
int
ScalerFlagsFor(int32 sourceWidth, int32 sourceHeight, int32 width, int32 height)
{
	return width < sourceWidth && height < sourceHeight ? SWS_AREA : SWS_BILINEAR;
}


int
ColorspaceTable(AVColorSpace space)
{
	switch (space) {
		case AVCOL_SPC_BT709:
			return SWS_CS_ITU709;
		case AVCOL_SPC_BT2020_NCL:
		case AVCOL_SPC_BT2020_CL:
			return SWS_CS_BT2020;
		case AVCOL_SPC_SMPTE240M:
			return SWS_CS_SMPTE240M;
		default:
			// The default is the BT.601 matrix, which frames that name no matrix get as well.
			return SWS_CS_DEFAULT;
	}
}


// Converts into memory of the target's layout with guard bytes around the
// lines' pixels; false when the scaler fails.
bool
TrialConversion(SwsContext* context, const AVFrame* source, AVPixelFormat format, int32 width,
	int32 height, int32 bytesPerRow, std::vector<uint8>& trial)
{
	trial.assign(size_t(bytesPerRow) * height + kTrialGuardSize, kTrialGuard);
	FramePointer output(av_frame_alloc());
	return output
		&& WrapMemory(output.get(), format, width, height, trial.data(), trial.size(), bytesPerRow)
		&& sws_scale_frame(context, output.get(), source) >= 0;
}


// The scaler's vector code works in whole blocks of pixels, and for a line
// that is no multiple of the block it either writes past the line's end (in
// the frame buffer, another window's picture) or, where the stride leaves
// no room, leaves the line's last pixels unwritten; which depends on the
// formats, the sizes, the stride and the processor. A trial conversion in
// the target's layout, against one with room to spare, tells whether the
// scaler writes exactly the lines' pixels.
bool
WritesExactlyTheLines(SwsContext* context, const AVFrame* source, AVPixelFormat format, int32 width,
	int32 height, int32 bytesPerRow, int32 pixelSize)
{
	size_t rowBytes = size_t(width) * pixelSize;
	int32 roomyBytesPerRow = static_cast<int32>(
		(rowBytes + 2 * kScratchAlignment - 1) / kScratchAlignment * kScratchAlignment);
	std::vector<uint8> trial;
	std::vector<uint8> roomy;
	if (!TrialConversion(context, source, format, width, height, bytesPerRow, trial)
		|| !TrialConversion(context, source, format, width, height, roomyBytesPerRow, roomy)) {
		return false;
	}
	// The gap after each line and the room after the last are untouched;
	// only they are looked at, as a byte at a time over the whole picture
	// took milliseconds at each new size.
	auto untouched = [](const uint8* start, const uint8* end) {
		return std::all_of(start, end, [](uint8 byte) { return byte == kTrialGuard; });
	};
	const uint8* trialEnd = trial.data() + trial.size();
	for (int32 y = 0; y < height; y++) {
		const uint8* line = trial.data() + size_t(y) * bytesPerRow;
		const uint8* gapEnd = y + 1 < height ? line + bytesPerRow : trialEnd;
		if (!untouched(line + rowBytes, gapEnd)
			|| memcmp(line, roomy.data() + size_t(y) * roomyBytesPerRow, rowBytes) != 0) {
			return false;
		}
	}
	return true;
}


bool
IsWritable(const VideoFrameTarget& target)
{
	int32 pixelSize = PixelFormat::BytesPerPixel(target.space);
	return target.base != nullptr && pixelSize != 0 && target.bytesPerRow <= INT_MAX
		&& target.lineWidth <= B_INT16_MAX * 2u && target.lineCount <= B_INT16_MAX * 2u
		&& uint64(target.bytesPerRow) >= uint64(target.lineWidth) * pixelSize;
}


// The target's lines of which at least a byte lies inside its buffer.
int32
LinesInside(const VideoFrameTarget& target)
{
	if (target.bytesPerRow == 0)
		return 0;
	return static_cast<int32>(std::min<uint64>(
		target.lineCount, (target.sizeAvailable + target.bytesPerRow - 1) / target.bytesPerRow));
}


// Calls paint(y, left, right) for every visible run of the target's lines
// before lastLine, cut to the lines' width: the whole lines without clip
// runs.
template <typename Paint>
void
ForEachRun(const VideoFrameTarget& target, int32 lastLine, Paint paint)
{
	int32 width = static_cast<int32>(target.lineWidth);
	if (target.clip == nullptr) {
		for (int32 y = 0; y < lastLine; y++)
			paint(y, 0, width - 1);
		return;
	}
	const BPrivate::ClipRuns& clip = *target.clip;
	for (int32 index = 0; index < clip.CountGroups(); index++) {
		const BPrivate::ClipLineGroup& group = clip.GroupAt(index);
		const BPrivate::ClipSpan* spans = clip.SpansOf(group);
		int32 top = std::max(group.top, 0);
		int32 end
			= static_cast<int32>(std::min<int64>(int64(group.top) + group.lineCount, lastLine));
		for (int32 y = top; y < end; y++) {
			for (int32 i = 0; i < group.spanCount; i++)
				paint(y, std::max(spans[i].left, 0), std::min(spans[i].right, width - 1));
		}
	}
}


// Whether one span of the group holds all of left to right, and whether
// any reaches into it.
bool
Covers(
	const BPrivate::ClipRuns& clip, const BPrivate::ClipLineGroup& group, int32 left, int32 right)
{
	const BPrivate::ClipSpan* spans = clip.SpansOf(group);
	for (int32 i = 0; i < group.spanCount; i++) {
		if (spans[i].left <= left && spans[i].right >= right)
			return true;
	}
	return false;
}


bool
Reaches(
	const BPrivate::ClipRuns& clip, const BPrivate::ClipLineGroup& group, int32 left, int32 right)
{
	const BPrivate::ClipSpan* spans = clip.SpansOf(group);
	for (int32 i = 0; i < group.spanCount; i++) {
		if (spans[i].left <= right && spans[i].right >= left)
			return true;
	}
	return false;
}

} // namespace


VideoFrameConverter::VideoFrameConverter()
	: fKeepAspect(true),
	  fScratchRowBytes(0),
	  fDirectLines(0),
	  fSource(av_frame_alloc()),
	  fOutput(av_frame_alloc()),
	  fScratchOutput(av_frame_alloc())
{
	QuietLibraryLog();
}


VideoFrameConverter::~VideoFrameConverter()
{
	sws_freeContext(fDirect.context);
	sws_freeContext(fScratch.context);
	av_frame_free(&fSource);
	av_frame_free(&fOutput);
	av_frame_free(&fScratchOutput);
}


status_t
VideoFrameConverter::Convert(const AVFrame* source, const VideoFrameTarget& target)
{
	if (!IsWritable(target))
		return B_BAD_VALUE;
	int32 pixelSize = PixelFormat::BytesPerPixel(target.space);
	if (source == nullptr || source->width <= 0 || source->height <= 0
		|| source->data[0] == nullptr) {
		return B_MEDIA_BAD_FORMAT;
	}
	fDirectLines = 0;
	fPicture = PictureFit();
	if (target.lineWidth == 0 || target.lineCount == 0 || target.sizeAvailable == 0)
		return B_OK;

	int32 width = static_cast<int32>(target.lineWidth);
	int32 height = static_cast<int32>(target.lineCount);
	fPicture = PictureFit::For(
		source->width, source->height, source->sample_aspect_ratio, width, height, fKeepAspect);
	_PaintBorder(target, LinesInside(target));

	// The picture's lines start at its top-left pixel: those of them whose
	// every pixel lies inside the buffer, and those of which a byte does.
	uint64 offset = uint64(fPicture.top) * target.bytesPerRow + uint64(fPicture.left) * pixelSize;
	if (offset >= target.sizeAvailable)
		return B_OK;
	uint64 available = target.sizeAvailable - offset;
	uint64 rowBytes = uint64(fPicture.width) * pixelSize;
	int32 fullLines = 0;
	if (available >= rowBytes) {
		fullLines = static_cast<int32>(
			std::min<uint64>(fPicture.height, (available - rowBytes) / target.bytesPerRow + 1));
	}
	int32 lastLine = static_cast<int32>(std::min<uint64>(
		fPicture.height, (available + target.bytesPerRow - 1) / target.bytesPerRow));

	// A decoded frame is reference-counted already, and the scaler takes
	// its own references; other sources are wrapped as one.
	const AVFrame* input = source;
	if (source->buf[0] == nullptr) {
		if (fSource == nullptr || !ReferenceSource(fSource, source))
			return B_NO_MEMORY;
		input = fSource;
	}
	FrameReferences inputReferences(fSource);

	_PlanBands(target, fullLines, lastLine);
	if (!fDirectBands.empty()) {
		status_t status = _Prepare(fDirect, input, ScalerFormatFor(target.space), fPicture.width,
			fPicture.height, static_cast<int32>(target.bytesPerRow), pixelSize);
		if (status != B_OK)
			return status;
		_KeepDirectBandsSafe(fPicture.height);
	}
	if (!fDirectBands.empty()) {
		AVFrame* output = fOutput;
		if (output == nullptr
			|| !DescribeMemory(output, ScalerFormatFor(target.space), fPicture.width,
				fPicture.height, static_cast<uint8*>(target.base) + offset, available,
				static_cast<int32>(target.bytesPerRow))) {
			return B_NO_MEMORY;
		}
		status_t status = _Scale(fDirect, input, output, fDirectBands);
		if (status != B_OK)
			return status;
		for (const Band& band : fDirectBands)
			fDirectLines += band.count;
	}
	if (!fPartialBands.empty())
		return _ConvertPartial(input, target, lastLine);
	return B_OK;
}


status_t
VideoFrameConverter::PaintBlack(const VideoFrameTarget& target)
{
	if (!IsWritable(target))
		return B_BAD_VALUE;
	uint32 black = PixelFormat::PixelFor(target.space, make_color(0, 0, 0));
	ForEachRun(target, LinesInside(target),
		[&](int32 y, int32 left, int32 right) { _FillRun(target, y, left, right, black); });
	return B_OK;
}


void
VideoFrameConverter::_KeepDirectBandsSafe(int32 height)
{
	if (!fDirect.staysInside) {
		fPartialBands.insert(fPartialBands.end(), fDirectBands.begin(), fDirectBands.end());
		fDirectBands.clear();
	} else {
		// Lines the scaler can only write in aligned slices go the other way.
		int32 alignment = static_cast<int32>(sws_receive_slice_alignment(fDirect.context));
		if (alignment <= 1)
			return;
		std::vector<Band>& aligned = fSpareBands;
		aligned.clear();
		for (const Band& band : fDirectBands) {
			int32 top = (band.top + alignment - 1) / alignment * alignment;
			int32 end = band.top + band.count;
			if (end != height)
				end = end / alignment * alignment;
			if (top >= end) {
				fPartialBands.push_back(band);
				continue;
			}
			if (top > band.top)
				fPartialBands.push_back({ band.top, top - band.top });
			aligned.push_back({ top, end - top });
			if (band.top + band.count > end)
				fPartialBands.push_back({ end, band.top + band.count - end });
		}
		fDirectBands.swap(aligned);
	}
	std::sort(fPartialBands.begin(), fPartialBands.end(),
		[](const Band& a, const Band& b) { return a.top < b.top; });
	// Bands from both lists may touch.
	std::vector<Band>& merged = fSpareBands;
	merged.clear();
	for (const Band& band : fPartialBands)
		_AddBand(merged, band.top, band.count);
	fPartialBands.swap(merged);
}


// Bands are in the picture's lines; `fullLines` and `lastLine` count them.
void
VideoFrameConverter::_PlanBands(const VideoFrameTarget& target, int32 fullLines, int32 lastLine)
{
	fDirectBands.clear();
	fPartialBands.clear();
	// The scaler has no output for the palette: every line goes the long way.
	bool direct = target.space != B_CMAP8;

	if (target.clip == nullptr) {
		if (direct)
			_AddBand(fDirectBands, 0, fullLines);
		else
			_AddBand(fPartialBands, 0, fullLines);
		_AddBand(fPartialBands, fullLines, lastLine - fullLines);
		return;
	}

	int32 left = fPicture.left;
	int32 right = fPicture.left + fPicture.width - 1;
	const BPrivate::ClipRuns& clip = *target.clip;
	for (int32 index = 0; index < clip.CountGroups(); index++) {
		const BPrivate::ClipLineGroup& group = clip.GroupAt(index);
		int32 top = static_cast<int32>(std::max<int64>(int64(group.top) - fPicture.top, 0));
		int32 bottom = static_cast<int32>(
			std::min<int64>(int64(group.top) + group.lineCount - fPicture.top, lastLine));
		if (top >= bottom || !Reaches(clip, group, left, right))
			continue;
		if (direct && Covers(clip, group, left, right)) {
			int32 directEnd = std::min(bottom, std::max(top, fullLines));
			_AddBand(fDirectBands, top, directEnd - top);
			_AddBand(fPartialBands, directEnd, bottom - directEnd);
		} else
			_AddBand(fPartialBands, top, bottom - top);
	}
}


// Expects bands in ascending order of their tops. A band that touches or overlaps the last one
// extends it: { 0, 4 } and { 4, 3 } become { 0, 7 }, while { 2, 1 } leaves { 0, 4 } as it is.
void
VideoFrameConverter::_AddBand(std::vector<Band>& bands, int32 top, int32 count)
{
	if (count <= 0)
		return;
	if (!bands.empty() && bands.back().top + bands.back().count >= top) {
		Band& last = bands.back();
		last.count = std::max(last.top + last.count, top + count) - last.top;
		return;
	}
	bands.push_back({ top, count });
}


status_t
VideoFrameConverter::_Prepare(Scaler& scaler, const AVFrame* source, AVPixelFormat targetFormat,
	int32 width, int32 height, int32 bytesPerRow, int32 trialPixelSize)
{
	AVPixelFormat sourceFormat = static_cast<AVPixelFormat>(source->format);
	if (scaler.context != nullptr && scaler.sourceFormat == sourceFormat
		&& scaler.sourceWidth == source->width && scaler.sourceHeight == source->height
		&& scaler.sourceMatrix == source->colorspace && scaler.sourceRange == source->color_range
		&& scaler.targetFormat == targetFormat && scaler.targetWidth == width
		&& scaler.targetHeight == height && scaler.bytesPerRow == bytesPerRow) {
		return B_OK;
	}
	sws_freeContext(scaler.context);
	scaler = Scaler();
	SwsContext* context = sws_getContext(source->width, source->height, sourceFormat, width, height,
		targetFormat, ScalerFlagsFor(source->width, source->height, width, height), nullptr,
		nullptr, nullptr);
	if (context == nullptr)
		return B_MEDIA_BAD_FORMAT;

	// Decoders say which matrix and range their frames use; capture formats
	// leave both open and are taken as studio-range BT.601.
	int* inverseTable;
	int sourceRange;
	int* table;
	int targetRange;
	int brightness;
	int contrast;
	int saturation;
	if (sws_getColorspaceDetails(context, &inverseTable, &sourceRange, &table, &targetRange,
			&brightness, &contrast, &saturation)
		>= 0) {
		if (source->color_range == AVCOL_RANGE_JPEG)
			sourceRange = 1;
		const int* coefficients = sws_getCoefficients(ColorspaceTable(source->colorspace));
		sws_setColorspaceDetails(context, coefficients, sourceRange, table, targetRange, brightness,
			contrast, saturation);
	}

	scaler.context = context;
	scaler.sourceFormat = sourceFormat;
	scaler.sourceWidth = source->width;
	scaler.sourceHeight = source->height;
	scaler.sourceMatrix = source->colorspace;
	scaler.sourceRange = source->color_range;
	scaler.targetFormat = targetFormat;
	scaler.targetWidth = width;
	scaler.targetHeight = height;
	scaler.bytesPerRow = bytesPerRow;
	scaler.staysInside = trialPixelSize == 0
		|| WritesExactlyTheLines(
			context, source, targetFormat, width, height, bytesPerRow, trialPixelSize);
	return B_OK;
}


status_t
VideoFrameConverter::_Scale(
	Scaler& scaler, const AVFrame* source, AVFrame* target, const std::vector<Band>& bands)
{
	if (sws_frame_start(scaler.context, target, source) < 0)
		return B_MEDIA_BAD_FORMAT;
	status_t status = B_OK;
	if (sws_send_slice(scaler.context, 0, source->height) < 0)
		status = B_MEDIA_BAD_FORMAT;
	for (size_t i = 0; i < bands.size() && status == B_OK; i++) {
		if (sws_receive_slice(scaler.context, bands[i].top, bands[i].count) < 0)
			status = B_MEDIA_BAD_FORMAT;
	}
	sws_frame_end(scaler.context);
	return status;
}


// `lastLine` counts the picture's lines.
status_t
VideoFrameConverter::_ConvertPartial(
	const AVFrame* source, const VideoFrameTarget& target, int32 lastLine)
{
	int32 width = fPicture.width;
	int32 height = fPicture.height;
	AVPixelFormat format = ScalerFormatFor(target.space);
	int32 scratchPixelSize = target.space == B_CMAP8 ? 2 : PixelFormat::BytesPerPixel(target.space);
	// Room past every line for the scaler's whole blocks.
	int32 rowBytes
		= (width * scratchPixelSize + kScratchAlignment - 1) / kScratchAlignment * kScratchAlignment
		+ kScratchAlignment;
	size_t scratchSize = size_t(rowBytes) * height + kScratchAlignment + kTrialGuardSize;
	status_t status = _Prepare(fScratch, source, format, width, height, rowBytes, 0);
	if (status != B_OK)
		return status;

	try {
		if (fScratchPixels.size() < scratchSize)
			fScratchPixels.resize(scratchSize);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	fScratchRowBytes = rowBytes;
	uint8* scratch = fScratchPixels.data();
	scratch += (kScratchAlignment - reinterpret_cast<uintptr_t>(scratch) % kScratchAlignment)
		% kScratchAlignment;

	// Scratch lines may be written in whole aligned slices.
	int32 alignment = static_cast<int32>(sws_receive_slice_alignment(fScratch.context));
	std::vector<Band>& slices = fSpareBands;
	slices.clear();
	for (const Band& band : fPartialBands) {
		int32 top = band.top / alignment * alignment;
		int32 end
			= std::min(height, (band.top + band.count + alignment - 1) / alignment * alignment);
		_AddBand(slices, top, end - top);
	}
	AVFrame* output = fScratchOutput;
	if (output == nullptr
		|| !DescribeMemory(
			output, format, width, height, scratch, scratchSize - kScratchAlignment, rowBytes)) {
		return B_NO_MEMORY;
	}
	status = _Scale(fScratch, source, output, slices);
	if (status != B_OK)
		return status;

	// The visible runs of the partial lines, lines in order, each cut to
	// the picture's columns.
	int32 left = fPicture.left;
	int32 right = fPicture.left + width - 1;
	const BPrivate::ClipRuns* clip = target.clip;
	int32 groupIndex = 0;
	for (const Band& band : fPartialBands) {
		for (int32 line = band.top; line < band.top + band.count && line < lastLine; line++) {
			const uint8* pixels = scratch + size_t(line) * rowBytes;
			int32 y = line + fPicture.top;
			if (clip == nullptr) {
				_CopyRun(target, pixels, y, left, right);
				continue;
			}
			while (groupIndex < clip->CountGroups()
				&& int64(clip->GroupAt(groupIndex).top) + clip->GroupAt(groupIndex).lineCount
					<= y) {
				groupIndex++;
			}
			if (groupIndex >= clip->CountGroups())
				return B_OK;
			const BPrivate::ClipLineGroup& group = clip->GroupAt(groupIndex);
			if (group.top > y)
				continue;
			const BPrivate::ClipSpan* spans = clip->SpansOf(group);
			for (int32 i = 0; i < group.spanCount; i++) {
				int32 runLeft = std::max(spans[i].left, left);
				int32 runRight = std::min(spans[i].right, right);
				if (runLeft <= runRight) {
					_CopyRun(target, pixels + size_t(runLeft - left) * scratchPixelSize, y, runLeft,
						runRight);
				}
			}
		}
	}
	return B_OK;
}


// Black into the visible runs of the target's first `lastLine` lines,
// where the picture does not reach.
void
VideoFrameConverter::_PaintBorder(const VideoFrameTarget& target, int32 lastLine) const
{
	int32 width = static_cast<int32>(target.lineWidth);
	if (fPicture.Fills(width, static_cast<int32>(target.lineCount)))
		return;
	uint32 black = PixelFormat::PixelFor(target.space, make_color(0, 0, 0));
	int32 pictureRight = fPicture.left + fPicture.width - 1;
	ForEachRun(target, lastLine, [&](int32 y, int32 left, int32 right) {
		if (y < fPicture.top || y >= fPicture.top + fPicture.height) {
			_FillRun(target, y, left, right, black);
			return;
		}
		_FillRun(target, y, left, std::min(right, fPicture.left - 1), black);
		_FillRun(target, y, std::max(left, pictureRight + 1), right, black);
	});
}


void
VideoFrameConverter::_FillRun(
	const VideoFrameTarget& target, int32 y, int32 left, int32 right, uint32 pixel)
{
	if (left > right)
		return;
	int32 pixelSize = PixelFormat::BytesPerPixel(target.space);
	uint64 start = uint64(y) * target.bytesPerRow + uint64(left) * pixelSize;
	if (start >= target.sizeAvailable)
		return;
	// A pixel cut by the end of the buffer is left alone entirely.
	uint64 count = std::min<uint64>(right - left + 1, (target.sizeAvailable - start) / pixelSize);
	uint8* destination = static_cast<uint8*>(target.base) + start;
	// Pixel values are stored little-endian, as this processor keeps them.
	for (uint64 i = 0; i < count; i++, destination += pixelSize)
		memcpy(destination, &pixel, pixelSize);
}


// Left to right lie in the picture, in target coordinates; `pixels` is the
// scratch frame's pixel for `left`.
void
VideoFrameConverter::_CopyRun(
	const VideoFrameTarget& target, const uint8* pixels, int32 y, int32 left, int32 right) const
{
	int32 pixelSize = PixelFormat::BytesPerPixel(target.space);
	uint64 start = uint64(y) * target.bytesPerRow + uint64(left) * pixelSize;
	if (start >= target.sizeAvailable)
		return;
	// A pixel cut by the end of the buffer is left alone entirely.
	uint64 count = std::min<uint64>(right - left + 1, (target.sizeAvailable - start) / pixelSize);
	uint8* destination = static_cast<uint8*>(target.base) + start;
	if (target.space != B_CMAP8) {
		memcpy(destination, pixels, count * pixelSize);
		return;
	}
	const uint8* indexMap = system_colors()->index_map;
	const uint8* pixel = pixels;
	for (uint64 i = 0; i < count; i++, pixel += 2)
		destination[i] = indexMap[(pixel[0] | pixel[1] << 8) & 0x7fff];
}
