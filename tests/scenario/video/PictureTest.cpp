// What the video window shows of real kinds of files: the whole program on
// the headless screen, a clip the test makes as the default video input,
// and the picture read back from the frame buffer at the window's place,
// paused, against FFmpeg's own rendering of the same file.
#include <algorithm>
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <MediaRoster.h>
#include <Window.h>

#include "CaptureRig.h"
#include "FrameBufferWatch.h"
#include "MediaServer.h"
#include "ProgramRun.h"
#include "ReferenceFilter.h"
#include "SentFrameCounter.h"
#include "ServerTesting.h"
#include "VideoFileNode.h"
#include "VideoFrameTestKit.h"
#include "VideoProducerNode.h"
#include "WaitUntil.h"

extern "C" {
#include <libavutil/frame.h>
}

using BPrivate::MediaServer;
using VideoFrameTestKit::ClipSpec;

namespace {

const int32 kWindowWidth = 640;
const int32 kWindowHeight = 480;
const rgb_color kBlack = { 0, 0, 0, 255 };


// The window's content as it stood, one colour a pixel.
struct Snapshot {
	int32 width = 0;
	int32 height = 0;
	std::vector<rgb_color> pixels;

	const rgb_color& At(int32 x, int32 y) const { return pixels[size_t(y) * width + x]; }
};


int32
Luma(const rgb_color& color)
{
	return (color.red + 2 * color.green + color.blue) / 4;
}


// How far each line stands from the mean of its neighbours, on average:
// the teeth of a woven picture's moving edges.
double
Combing(const Snapshot& picture)
{
	double sum = 0;
	for (int32 y = 1; y + 1 < picture.height; y++) {
		for (int32 x = 0; x < picture.width; x++) {
			sum += fabs(Luma(picture.At(x, y))
				- (Luma(picture.At(x, y - 1)) + Luma(picture.At(x, y + 1))) / 2.0);
		}
	}
	return sum / (double(picture.width) * (picture.height - 2));
}


// How far each line stands from the next, on average.
double
LineDifference(const Snapshot& picture)
{
	double sum = 0;
	for (int32 y = 0; y + 1 < picture.height; y++) {
		for (int32 x = 0; x < picture.width; x++)
			sum += abs(Luma(picture.At(x, y)) - Luma(picture.At(x, y + 1)));
	}
	return sum / (double(picture.width) * (picture.height - 1));
}


// The mean difference of the channels of two pictures of one size.
double
Difference(const Snapshot& one, const Snapshot& other)
{
	double sum = 0;
	for (size_t i = 0; i < one.pixels.size(); i++) {
		sum += abs(one.pixels[i].red - other.pixels[i].red)
			+ abs(one.pixels[i].green - other.pixels[i].green)
			+ abs(one.pixels[i].blue - other.pixels[i].blue);
	}
	return sum / (3.0 * one.pixels.size());
}


Snapshot
SnapshotOf(const AVFrame* bgra)
{
	Snapshot picture;
	picture.width = bgra->width;
	picture.height = bgra->height;
	for (int32 y = 0; y < bgra->height; y++) {
		const uint8* row = bgra->data[0] + size_t(y) * bgra->linesize[0];
		for (int32 x = 0; x < bgra->width; x++)
			picture.pixels.push_back(make_color(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]));
	}
	return picture;
}


std::vector<Snapshot>
Rendered(const std::string& path, const char* filters)
{
	std::vector<Snapshot> pictures;
	for (const VideoFrameTestKit::Frame& frame : ReferenceFilter::FramesOf(path.c_str(), filters)) {
		pictures.push_back(SnapshotOf(frame.get()));
	}
	return pictures;
}


// The whole program with a clip of its own as the default video input.
class PictureTest : public testing::Test {
protected:
	void SetUp() override
	{
		char folder[] = "/tmp/vix2-picture-XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(folder));
		fFolder = folder;
		program_invocation_short_name = const_cast<char*>("vix2");
	}

	void TearDown() override
	{
		fWeb.reset();
		fProgram.reset();
		fSent.reset();
		MediaServer::ResetForTesting("running");
		ServerTesting::Stop();
		std::string command = "rm -rf '" + fFolder + "'";
		system(command.c_str());
	}

	// Makes the clip and starts the program with it, up to the first
	// frames in the video window.
	void Show(const ClipSpec& clip, const char* name)
	{
		fPath = fFolder + "/" + name;
		ASSERT_EQ(B_OK, VideoFrameTestKit::WriteClip(fPath.c_str(), clip));
		// Read once, when the platform starts.
		setenv("VIX2_VIDEO_DIR", fFolder.c_str(), 1);
		setenv("VIX2_VIDEO_INPUT", name, 1);
		ASSERT_EQ(B_OK, ServerTesting::Start("1024x768x32"));
		fSent = std::make_unique<SentFrameCounter>(ServerTesting::FrameBuffer());
		MediaServer::ResetForTesting("running");
		status_t error = B_OK;
		BMediaRoster* roster = BMediaRoster::Roster(&error);
		ASSERT_NE(nullptr, roster);
		media_node input;
		ASSERT_EQ(B_OK, roster->GetVideoInput(&input));
		fWeb = std::make_unique<CaptureRig>(roster, input);

		fProgram = std::make_unique<ProgramRun>();
		fVideo = fProgram->StartWithDefaultInput();
		ASSERT_NE(nullptr, fVideo);
		// Played again and again, it changes whenever the test looks.
		ASSERT_TRUE(fWeb->Choose(VideoFileNode::kLoopParameter, 1));
		WaitForFrames(3);
	}

	// The producer paints `count` more frames.
	void WaitForFrames(int32 count)
	{
		int32 until = fSent->Count() + count;
		WaitUntil([&] { return fSent->Count() >= until; });
	}

	// Pauses the file and reads the picture that stays: the node paints on
	// its control thread, which has handled the pause when the web's value
	// is read back.
	Snapshot Paused()
	{
		EXPECT_TRUE(fWeb->Choose(VideoFileNode::kPauseParameter, 1));
		PixelBuffer screen = ServerTesting::FrameBuffer();
		Snapshot picture;
		BRect frame = fVideo->Frame();
		picture.width = frame.IntegerWidth() + 1;
		picture.height = frame.IntegerHeight() + 1;
		for (int32 y = 0; y < picture.height; y++) {
			for (int32 x = 0; x < picture.width; x++) {
				picture.pixels.push_back(
					FrameBufferWatch::ColorAt(screen, int32(frame.left) + x, int32(frame.top) + y));
			}
		}
		return picture;
	}

	void Play() { ASSERT_TRUE(fWeb->Choose(VideoFileNode::kPauseParameter, 0)); }

	std::string fFolder;
	std::string fPath;
	std::unique_ptr<CaptureRig> fWeb;
	std::unique_ptr<ProgramRun> fProgram;
	std::unique_ptr<SentFrameCounter> fSent;
	BWindow* fVideo = nullptr;
};


struct Shape {
	const char* name;
	const char* file;
	ClipSpec clip;
	// Where the picture lies in the 640x480 window, and the quadrants (red,
	// green, blue, white as the clip holds them: 0 to 3) it shows top-left,
	// top-right, bottom-left, bottom-right.
	clipping_rect picture;
	int32 corners[4];
};


ClipSpec
Clip(int32 width, int32 height, const char* container = "matroska",
	AVCodecID codec = AV_CODEC_ID_MPEG4)
{
	ClipSpec clip;
	clip.container = container;
	clip.codec = codec;
	clip.width = width;
	clip.height = height;
	clip.rate = 25;
	clip.frames = 50;
	return clip;
}


std::vector<Shape>
Shapes()
{
	std::vector<Shape> shapes;
	const int32 kUpright[4] = { 0, 1, 2, 3 };
	auto add = [&](const char* name, const char* file, ClipSpec clip, clipping_rect picture,
				   const int32* corners) {
		Shape shape = { name, file, clip, picture, {} };
		std::copy(corners, corners + 4, shape.corners);
		shapes.push_back(shape);
	};
	// 16:9 in the 4:3 window: 360 lines across the middle.
	const clipping_rect kWide = { 0, 60, 639, 419 };
	add("Wide", "wide.mkv", Clip(640, 360), kWide, kUpright);
	ClipSpec anamorphic = Clip(720, 576);
	anamorphic.sampleAspect = { 64, 45 };
	add("Anamorphic", "anamorphic.mkv", anamorphic, kWide, kUpright);
	ClipSpec container = Clip(720, 576);
	container.containerAspect = { 64, 45 };
	add("AnamorphicInTheContainer", "container.mkv", container, kWide, kUpright);
	// 161x91 is 1.77:1, 362 lines.
	add("OddSized", "odd.mkv", Clip(161, 91, "matroska", AV_CODEC_ID_FFV1), { 0, 59, 639, 420 },
		kUpright);
	add("Tall", "tall.mkv", Clip(100, 400), { 260, 0, 379, 479 }, kUpright);
	// A phone's clip: landscape pixels that are shown turned, 3:4 in the
	// middle of the window.
	const clipping_rect kPortrait = { 140, 0, 499, 479 };
	ClipSpec turned = Clip(320, 240, "mp4");
	turned.rotation = 90;
	const int32 kClockwise[4] = { 2, 0, 3, 1 };
	add("TurnedClockwise", "turned.mp4", turned, kPortrait, kClockwise);
	turned.rotation = -90;
	const int32 kAnticlockwise[4] = { 1, 3, 0, 2 };
	add("TurnedAnticlockwise", "anticlockwise.mp4", turned, kPortrait, kAnticlockwise);
	turned.rotation = 180;
	const int32 kUpsideDown[4] = { 3, 2, 1, 0 };
	add("UpsideDown", "upside-down.mp4", turned, { 0, 0, 639, 479 }, kUpsideDown);
	return shapes;
}


void
PrintTo(const Shape& shape, std::ostream* stream)
{
	*stream << shape.name;
}


class PictureShapeTest : public PictureTest, public testing::WithParamInterface<Shape> { };

} // namespace


TEST_P(PictureShapeTest, LiesWhereItsShapeSaysUprightWithBlackAround)
{
	const Shape& shape = GetParam();
	ASSERT_NO_FATAL_FAILURE(Show(shape.clip, shape.file));
	Snapshot shown = Paused();
	ASSERT_EQ(kWindowWidth, shown.width);
	ASSERT_EQ(kWindowHeight, shown.height);
	const clipping_rect& picture = shape.picture;
	int32 width = picture.right - picture.left + 1;
	int32 height = picture.bottom - picture.top + 1;

	// Black wherever the picture does not reach, up to its edges.
	int32 notBlack = 0;
	for (int32 y = 0; y < shown.height; y++) {
		for (int32 x = 0; x < shown.width; x++) {
			bool inside = x >= picture.left && x <= picture.right && y >= picture.top
				&& y <= picture.bottom;
			const rgb_color& color = shown.At(x, y);
			if (!inside && color.red + color.green + color.blue != 0)
				notBlack++;
		}
	}
	EXPECT_EQ(0, notBlack);
	// The picture's first and last lines and columns are picture.
	for (int32 x = picture.left + 2; x <= picture.right - 2; x += width / 4 - 1) {
		EXPECT_NE(Luma(shown.At(x, picture.top)), 0) << x;
		EXPECT_NE(Luma(shown.At(x, picture.bottom)), 0) << x;
	}
	for (int32 y = picture.top + 2; y <= picture.bottom - 2; y += height / 4 - 1) {
		EXPECT_NE(Luma(shown.At(picture.left, y)), 0) << y;
		EXPECT_NE(Luma(shown.At(picture.right, y)), 0) << y;
	}
	// The known colour in each corner.
	for (int32 corner = 0; corner < 4; corner++) {
		int32 x = picture.left + (corner % 2 == 0 ? width / 4 : width * 3 / 4);
		int32 y = picture.top + (corner < 2 ? height / 4 : height * 3 / 4);
		EXPECT_EQ(shape.corners[corner],
			VideoFrameTestKit::NearestOf(shown.At(x, y), VideoFrameTestKit::kQuadrants, 4))
			<< "corner " << corner;
	}

	// Filling the window, the picture reaches every edge.
	ASSERT_TRUE(fWeb->Choose(VideoProducerNode::kKeepAspectParameter, 0));
	Play();
	WaitForFrames(2);
	Snapshot filled = Paused();
	EXPECT_EQ(shape.corners[0],
		VideoFrameTestKit::NearestOf(filled.At(2, 2), VideoFrameTestKit::kQuadrants, 4));
	EXPECT_EQ(shape.corners[3],
		VideoFrameTestKit::NearestOf(
			filled.At(kWindowWidth - 3, kWindowHeight - 3), VideoFrameTestKit::kQuadrants, 4));
}


INSTANTIATE_TEST_SUITE_P(Files, PictureShapeTest, testing::ValuesIn(Shapes()),
	[](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });


namespace {

struct Colours {
	const char* name;
	const char* file;
	ClipSpec clip;
	// FFmpeg's own rendering of the picture at the window's size.
	const char* filters;
	// The same with the tags overridden: as far from the right colours as
	// a conversion that ignored them would be.
	const char* untagged;
};


std::vector<Colours>
ColourClips()
{
	std::vector<Colours> clips;
	ClipSpec hd = Clip(1280, 720);
	hd.frames = 10;
	hd.matrix = AVCOL_SPC_BT709;
	hd.range = AVCOL_RANGE_MPEG;
	clips.push_back({ "HighDefinitionTaggedBT709", "hd.mkv", hd, "scale=640:360,format=bgra",
		"scale=640:360:in_color_matrix=bt601,format=bgra" });
	ClipSpec full = Clip(640, 480);
	full.frames = 10;
	full.matrix = AVCOL_SPC_SMPTE170M;
	full.range = AVCOL_RANGE_JPEG;
	clips.push_back({ "FullRange", "full.mkv", full, "scale=640:480,format=bgra",
		"scale=640:480:in_range=tv,format=bgra" });
	return clips;
}


void
PrintTo(const Colours& colours, std::ostream* stream)
{
	*stream << colours.name;
}


class PictureColourTest : public PictureTest, public testing::WithParamInterface<Colours> { };

} // namespace


TEST_P(PictureColourTest, ColoursAreFFmpegsOwnWithinTwoLevels)
{
	const Colours& colours = GetParam();
	ASSERT_NO_FATAL_FAILURE(Show(colours.clip, colours.file));
	Snapshot shown = Paused();
	std::vector<Snapshot> reference = Rendered(fPath, colours.filters);
	std::vector<Snapshot> untagged = Rendered(fPath, colours.untagged);
	ASSERT_FALSE(reference.empty());
	ASSERT_FALSE(untagged.empty());
	const Snapshot& expected = reference[0];
	int32 top = (kWindowHeight - expected.height) / 2;
	// The middle of each quadrant, away from the edges the scalers blend
	// each their own way.
	int32 worst = 0;
	int32 wrong = 0;
	for (int32 corner = 0; corner < 4; corner++) {
		int32 left = corner % 2 == 0 ? 0 : expected.width / 2;
		int32 upper = corner < 2 ? 0 : expected.height / 2;
		for (int32 y = upper + 20; y < upper + expected.height / 2 - 20; y += 7) {
			for (int32 x = left + 20; x < left + expected.width / 2 - 20; x += 7) {
				const rgb_color& want = expected.At(x, y);
				const rgb_color& got = shown.At(x, top + y);
				const rgb_color& ignored = untagged[0].At(x, y);
				worst = std::max({ worst, abs(want.red - got.red), abs(want.green - got.green),
					abs(want.blue - got.blue) });
				wrong = std::max({ wrong, abs(want.red - ignored.red),
					abs(want.green - ignored.green), abs(want.blue - ignored.blue) });
			}
		}
	}
	EXPECT_LE(worst, 2);
	// The tags make a difference the test would see.
	EXPECT_GT(wrong, 6);
}


INSTANTIATE_TEST_SUITE_P(Files, PictureColourTest, testing::ValuesIn(ColourClips()),
	[](const testing::TestParamInfo<Colours>& info) { return std::string(info.param.name); });


namespace {

class DeinterlaceTest : public PictureTest, public testing::WithParamInterface<AVFieldOrder> { };

} // namespace


TEST_P(DeinterlaceTest, AMovingEdgeShowsNoCombingAndMatchesFFmpegsBwdif)
{
	// MPEG-2 in a transport stream, as a TV recording is: the frames say
	// they are interlaced and which field comes first.
	ClipSpec clip = Clip(640, 480, "mpegts", AV_CODEC_ID_MPEG2VIDEO);
	clip.moving = true;
	clip.fields = GetParam();
	clip.frames = 20;
	ASSERT_NO_FATAL_FAILURE(Show(clip, "interlaced.ts"));
	Snapshot shown = Paused();
	std::vector<Snapshot> woven = Rendered(fPath, "format=bgra");
	std::vector<Snapshot> reference
		= Rendered(fPath, "bwdif=mode=send_field:parity=auto:deint=all,format=bgra");
	ASSERT_FALSE(woven.empty());
	// A picture for every field.
	ASSERT_EQ(2 * woven.size(), reference.size());

	// The field it stopped at, as FFmpeg deinterlaces it.
	double nearest = 1e9;
	const Snapshot* match = nullptr;
	for (const Snapshot& picture : reference) {
		double difference = Difference(shown, picture);
		if (difference < nearest) {
			nearest = difference;
			match = &picture;
		}
	}
	EXPECT_LT(nearest, 1.0);
	double wovenCombing = Combing(woven[woven.size() / 2]);
	double wovenDifference = LineDifference(woven[woven.size() / 2]);
	EXPECT_LT(Combing(shown), wovenCombing / 4);
	EXPECT_LT(Combing(shown), Combing(*match) * 1.1 + 0.1);
	EXPECT_LT(LineDifference(shown), wovenDifference / 2);

	// Told not to, it shows the woven frames, once those read ahead have
	// been shown: whichever it stopped at, whose combing depends on where
	// the bar lies (half of them comb less than the one measured above).
	ASSERT_TRUE(fWeb->Choose(VideoProducerNode::kDeinterlaceParameter, 2));
	Play();
	WaitForFrames(10);
	Snapshot still = Paused();
	double nearestWoven = 1e9;
	double leastWovenCombing = 1e9;
	for (const Snapshot& picture : woven) {
		nearestWoven = std::min(nearestWoven, Difference(still, picture));
		leastWovenCombing = std::min(leastWovenCombing, Combing(picture));
	}
	EXPECT_LT(nearestWoven, 1.0);
	EXPECT_GT(Combing(still), leastWovenCombing / 2);
}


INSTANTIATE_TEST_SUITE_P(Files, DeinterlaceTest, testing::Values(AV_FIELD_TT, AV_FIELD_BB),
	[](const testing::TestParamInfo<AVFieldOrder>& info) {
		return std::string(info.param == AV_FIELD_TT ? "TopFieldFirst" : "BottomFieldFirst");
	});
