#include <math.h>
#include <vector>

#include <gtest/gtest.h>

#include "PictureFilter.h"
#include "VideoFrameTestKit.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/frame.h>
}

using VideoFrameTestKit::ClipSpec;
using VideoFrameTestKit::Frame;

namespace {

const int32 kWidth = 160;
const int32 kHeight = 120;
// The moving bar's step in a field, and the clip's frame period.
const int32 kStep = kWidth / 16;
const bigtime_t kPeriod = 40000;
// A line of the upper quadrants, darker than the bar all along.
const int32 kLine = kHeight / 4;


struct Picture {
	Frame frame;
	bigtime_t time;
};


// Everything the filter gives, in order.
std::vector<Picture>
TakeAll(PictureFilter& filter)
{
	std::vector<Picture> pictures;
	bigtime_t time;
	while (AVFrame* frame = filter.Take(&time))
		pictures.push_back({ Frame(frame), time });
	return pictures;
}


// The first column of line `y` that is the bar's white; -1 where none is.
int32
BarLeft(const AVFrame* frame, int32 y)
{
	const uint8* line = frame->data[0] + size_t(y) * frame->linesize[0];
	for (int32 x = 0; x < frame->width; x++) {
		if (line[x] > 200)
			return x;
	}
	return -1;
}


// The colour quadrant (red, green, blue, white: 0 to 3) a picture shows
// near a corner, told apart by its luma and chroma.
int32
QuadrantNear(const AVFrame* frame, bool right, bool bottom)
{
	int32 x = right ? frame->width * 7 / 8 : frame->width / 8;
	int32 y = bottom ? frame->height * 7 / 8 : frame->height / 8;
	int32 luma = frame->data[0][size_t(y) * frame->linesize[0] + x];
	int32 blue = frame->data[1][size_t(y / 2) * frame->linesize[1] + x / 2];
	int32 red = frame->data[2][size_t(y / 2) * frame->linesize[2] + x / 2];
	if (luma > 180)
		return 3;
	if (red > 160)
		return 0;
	if (blue > 160)
		return 2;
	return 1;
}


Frame
InterlacedPicture(AVFieldOrder order, int32 index, bool flagged)
{
	ClipSpec clip;
	clip.width = kWidth;
	clip.height = kHeight;
	clip.moving = true;
	clip.fields = order;
	Frame frame = VideoFrameTestKit::MakeClipPicture(clip, index, AV_PIX_FMT_YUV420P);
	frame->interlaced_frame = flagged ? 1 : 0;
	frame->top_field_first = order == AV_FIELD_TT ? 1 : 0;
	return frame;
}

} // namespace


TEST(PictureFilterTest, FramesThatNeedNothingPassAsTheyAre)
{
	PictureFilter filter;
	filter.SetStream(nullptr, AV_FIELD_PROGRESSIVE);
	Frame frame = VideoFrameTestKit::MakeQuadrants(AV_PIX_FMT_YUV420P, kWidth, kHeight);
	EXPECT_FALSE(filter.Wants(frame.get()));
	// Flagged interlaced, it is deinterlaced unless that is off.
	frame->interlaced_frame = 1;
	filter.SetDeinterlacing(PictureFilter::kDeinterlaceOff);
	EXPECT_FALSE(filter.Wants(frame.get()));
	filter.SetDeinterlacing(PictureFilter::kDeinterlaceAuto);
	EXPECT_TRUE(filter.Wants(frame.get()));
	// On deinterlaces a progressive stream's frames too.
	frame->interlaced_frame = 0;
	PictureFilter on;
	on.SetDeinterlacing(PictureFilter::kDeinterlaceOn);
	EXPECT_TRUE(on.Wants(frame.get()));
}


TEST(PictureFilterTest, TheDisplayMatrixTurnsThePictureUprightAsFFmpegShowsIt)
{
	struct Turn {
		const char* name;
		double rotation;
		bool mirrored;
		bool sideways;
		// The quadrants shown top-left, top-right, bottom-left and bottom-
		// right, of red (0), green, blue and white as the picture holds them.
		int32 corners[4];
	};
	// av_display_rotation_set() takes the angle the picture is turned
	// clockwise to be shown.
	const Turn kTurns[] = {
		{ "a quarter turn clockwise", 90, false, true, { 2, 0, 3, 1 } },
		{ "upside down", 180, false, false, { 3, 2, 1, 0 } },
		{ "a quarter turn anticlockwise", -90, false, true, { 1, 3, 0, 2 } },
		{ "mirrored", 0, true, false, { 1, 0, 3, 2 } },
		{ "a quarter turn and mirrored", 90, true, true, { 0, 2, 1, 3 } },
	};
	for (const Turn& turn : kTurns) {
		SCOPED_TRACE(turn.name);
		int32 matrix[9];
		av_display_rotation_set(matrix, turn.rotation);
		av_display_matrix_flip(matrix, turn.mirrored ? 1 : 0, 0);
		PictureFilter filter;
		filter.SetStream(matrix, AV_FIELD_PROGRESSIVE);
		Frame frame = VideoFrameTestKit::MakeQuadrants(AV_PIX_FMT_YUV420P, kWidth, kHeight);
		frame->sample_aspect_ratio = { 4, 3 };
		ASSERT_TRUE(filter.Wants(frame.get()));
		ASSERT_EQ(B_OK, filter.Add(frame.get(), 0));
		std::vector<Picture> pictures = TakeAll(filter);
		ASSERT_EQ(1u, pictures.size());
		const AVFrame* shown = pictures[0].frame.get();
		EXPECT_EQ(turn.sideways ? kHeight : kWidth, shown->width);
		EXPECT_EQ(turn.sideways ? kWidth : kHeight, shown->height);
		// Pixels turned on their side are as tall as they were wide.
		AVRational aspect = turn.sideways ? AVRational { 3, 4 } : AVRational { 4, 3 };
		EXPECT_EQ(0, av_cmp_q(aspect, shown->sample_aspect_ratio));
		int32 corners[4] = { QuadrantNear(shown, false, false), QuadrantNear(shown, true, false),
			QuadrantNear(shown, false, true), QuadrantNear(shown, true, true) };
		EXPECT_EQ(std::vector<int32>(turn.corners, turn.corners + 4),
			std::vector<int32>(corners, corners + 4));
	}

	// A frame's own matrix is above the stream's; an angle no quarter turn
	// turns the picture in its frame, black in the corners.
	PictureFilter filter;
	Frame frame = VideoFrameTestKit::MakeQuadrants(AV_PIX_FMT_YUV420P, kWidth, kHeight);
	AVFrameSideData* data
		= av_frame_new_side_data(frame.get(), AV_FRAME_DATA_DISPLAYMATRIX, sizeof(int32) * 9);
	ASSERT_NE(nullptr, data);
	av_display_rotation_set(reinterpret_cast<int32*>(data->data), 30);
	ASSERT_TRUE(filter.Wants(frame.get()));
	ASSERT_EQ(B_OK, filter.Add(frame.get(), 0));
	std::vector<Picture> pictures = TakeAll(filter);
	ASSERT_EQ(1u, pictures.size());
	EXPECT_EQ(kWidth, pictures[0].frame->width);
	EXPECT_LT(pictures[0].frame->data[0][0], 20);
}


TEST(PictureFilterTest, InterlacedFramesBecomeAPictureForEveryFieldInTheirOrder)
{
	struct Source {
		const char* name;
		AVFieldOrder order;
		// Whether the frames say they are interlaced, or only the stream.
		bool flagged;
		AVFieldOrder streamOrder;
	};
	const Source kSources[] = {
		{ "top field first", AV_FIELD_TT, true, AV_FIELD_UNKNOWN },
		{ "bottom field first", AV_FIELD_BB, true, AV_FIELD_UNKNOWN },
		{ "bottom first, as only the stream says", AV_FIELD_BB, false, AV_FIELD_BB },
		{ "top first, as only the stream says", AV_FIELD_TT, false, AV_FIELD_TT },
	};
	const int32 kFrames = 6;
	for (const Source& source : kSources) {
		SCOPED_TRACE(source.name);
		PictureFilter filter;
		filter.SetStream(nullptr, source.streamOrder);
		std::vector<Picture> pictures;
		for (int32 i = 0; i < kFrames; i++) {
			Frame frame = InterlacedPicture(source.order, i, source.flagged);
			// Woven: the two fields' bars a step apart.
			ASSERT_EQ(kStep, abs(BarLeft(frame.get(), kLine + 1) - BarLeft(frame.get(), kLine)));
			ASSERT_TRUE(filter.Wants(frame.get()));
			ASSERT_EQ(B_OK, filter.Add(frame.get(), i * kPeriod));
			std::vector<Picture> taken = TakeAll(filter);
			// A frame is held back until the next one comes.
			EXPECT_EQ(i == 0 ? 0u : 2u, taken.size());
			for (Picture& picture : taken)
				pictures.push_back(std::move(picture));
		}
		EXPECT_TRUE(filter.Deinterlaces());
		filter.Flush();
		for (Picture& picture : TakeAll(filter))
			pictures.push_back(std::move(picture));
		ASSERT_EQ(size_t(2 * kFrames), pictures.size());
		for (size_t i = 0; i < pictures.size(); i++) {
			SCOPED_TRACE(i);
			const AVFrame* frame = pictures[i].frame.get();
			// Half a frame apart, the bar a step further in each, on every
			// line alike: no combing.
			EXPECT_EQ(bigtime_t(i) * kPeriod / 2, pictures[i].time);
			int32 left = BarLeft(frame, kLine);
			EXPECT_NEAR(int32(i) * kStep, left, 1);
			EXPECT_NEAR(left, BarLeft(frame, kLine + 1), 1);
		}
	}
}


TEST(PictureFilterTest, ChangingTheChoiceGivesUpWhatWasHeldAndAJumpDropsIt)
{
	PictureFilter filter;
	filter.SetStream(nullptr, AV_FIELD_TT);
	for (int32 i = 0; i < 2; i++) {
		Frame frame = InterlacedPicture(AV_FIELD_TT, i, true);
		ASSERT_TRUE(filter.Wants(frame.get()));
		filter.Add(frame.get(), i * kPeriod);
	}
	EXPECT_EQ(2u, TakeAll(filter).size());
	// Off: the held frame's fields come out before the woven frames do.
	filter.SetDeinterlacing(PictureFilter::kDeinterlaceOff);
	Frame next = InterlacedPicture(AV_FIELD_TT, 2, true);
	EXPECT_FALSE(filter.Wants(next.get()));
	EXPECT_EQ(2u, TakeAll(filter).size());
	EXPECT_FALSE(filter.Deinterlaces());

	filter.SetDeinterlacing(PictureFilter::kDeinterlaceAuto);
	for (int32 i = 3; i < 5; i++) {
		Frame frame = InterlacedPicture(AV_FIELD_TT, i, true);
		ASSERT_TRUE(filter.Wants(frame.get()));
		filter.Add(frame.get(), i * kPeriod);
	}
	filter.Reset();
	EXPECT_EQ(nullptr, filter.Take(nullptr));
	filter.Flush();
	EXPECT_EQ(nullptr, filter.Take(nullptr));
}


TEST(PictureFilterTest, APictureTheFilterCannotTakeIsShownAsItIs)
{
	// bwdif needs four lines.
	PictureFilter filter;
	Frame frame = VideoFrameTestKit::MakeQuadrants(AV_PIX_FMT_YUV420P, 64, 2);
	frame->interlaced_frame = 1;
	ASSERT_TRUE(filter.Wants(frame.get()));
	ASSERT_EQ(B_OK, filter.Add(frame.get(), 5));
	std::vector<Picture> pictures = TakeAll(filter);
	ASSERT_EQ(1u, pictures.size());
	EXPECT_EQ(5, pictures[0].time);
	EXPECT_EQ(2, pictures[0].frame->height);
	// And is not tried again.
	EXPECT_FALSE(filter.Wants(frame.get()));
}
