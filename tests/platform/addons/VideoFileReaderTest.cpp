// The reader of files and streams by itself: every frame of a clip comes
// out in order from time 0, a seek leaves nothing of what came before, and
// a stream that does not decode ends with the reason.

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VideoFileReader.h"
#include "VideoFrameTestKit.h"
#include "WaitUntil.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}


namespace {

const int32 kWidth = 64;
const int32 kHeight = 48;
const int32 kRate = 10;
const int32 kFrames = 30;
const bigtime_t kReadTimeout = 2000000;


class VideoFileReaderTest : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vix2-reader-XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(pattern));
		fFolder = pattern;
	}

	void TearDown() override
	{
		std::string command = "rm -rf '" + fFolder + "'";
		system(command.c_str());
	}

	// A clip of quadrants in the folder; its URL.
	std::string Clip(const char* name, const VideoFrameTestKit::ClipSpec& clip)
	{
		std::string path = fFolder + "/" + name;
		EXPECT_EQ(B_OK, VideoFrameTestKit::WriteClip(path.c_str(), clip));
		return "file:" + path;
	}

	static VideoFrameTestKit::ClipSpec Spec(const char* container, int32 frames = kFrames)
	{
		VideoFrameTestKit::ClipSpec clip;
		clip.container = container;
		clip.width = kWidth;
		clip.height = kHeight;
		clip.rate = kRate;
		clip.frames = frames;
		return clip;
	}

	// Takes the next frame; false once the reader has ended without one.
	static bool Next(VideoFileReader& reader, double* seconds)
	{
		bool ended = false;
		WaitUntil([&] { return reader.PeekTime(seconds) || (ended = reader.Ended(nullptr)); });
		if (ended)
			return false;
		AVFrame* frame = reader.TakeFrame(seconds);
		av_frame_free(&frame);
		return true;
	}

	std::string fFolder;
};

} // namespace


TEST_F(VideoFileReaderTest, EveryFrameComesOutInOrderFromTimeZeroTheLastOnesToo)
{
	// Times count from the stream's first frame, wherever the file puts
	// it; the decoder holds the last frames until it is told that the
	// stream has ended.
	const struct {
		const char* container;
		int32 firstFrame;
	} kCases[] = { { "matroska", 0 }, { "mpegts", 0 }, { "mpegts", 20 } };
	for (const auto& test : kCases) {
		SCOPED_TRACE(testing::Message() << test.container << " from frame " << test.firstFrame);
		VideoFrameTestKit::ClipSpec clip = Spec(test.container);
		clip.firstFrame = test.firstFrame;
		VideoFileReader reader;
		ASSERT_EQ(B_OK, reader.Open(Clip("clip", clip).c_str(), kReadTimeout));
		reader.Start();
		std::vector<double> times;
		double seconds;
		while (Next(reader, &seconds))
			times.push_back(seconds);
		std::string failure = "?";
		EXPECT_TRUE(reader.Ended(&failure));
		EXPECT_EQ("", failure);
		ASSERT_EQ(size_t(kFrames), times.size());
		for (size_t i = 0; i < times.size(); i++)
			EXPECT_NEAR(double(i) / kRate, times[i], 0.002) << i;
	}
}


TEST_F(VideoFileReaderTest, ASeekBackLeavesNothingOfWhatCameBefore)
{
	// Pictures large enough that a seek often comes while one is being
	// decoded.
	VideoFrameTestKit::ClipSpec clip = Spec("matroska");
	clip.width = 640;
	clip.height = 480;
	VideoFileReader reader;
	ASSERT_EQ(B_OK, reader.Open(Clip("clip.mkv", clip).c_str(), kReadTimeout));
	reader.Start();
	// Frames read ahead, one being decoded, and frames the decoder holds:
	// none of them comes after the seek.
	for (int32 round = 0; round < 40; round++) {
		SCOPED_TRACE(round);
		double seconds = 0;
		do
			ASSERT_TRUE(Next(reader, &seconds));
		while (seconds < 2.0);
		reader.Seek(0.5);
		ASSERT_TRUE(Next(reader, &seconds));
		EXPECT_LT(seconds, 1.0);
	}
}


TEST_F(VideoFileReaderTest, OnlyAFileThatKnowsItsLengthIsSeekable)
{
	const struct {
		const char* container;
		bool seekable;
	} kCases[] = { { "matroska", true }, { "m4v", false } };
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.container);
		VideoFileReader reader;
		ASSERT_EQ(B_OK, reader.Open(Clip("clip", Spec(test.container)).c_str(), kReadTimeout));
		EXPECT_EQ(test.seekable, reader.StreamInfo().seekable);
		EXPECT_EQ(test.seekable, reader.StreamInfo().duration > 0);
	}
}


TEST_F(VideoFileReaderTest, AStreamWhosePicturesStopDecodingEndsWithTheReason)
{
	// Motion-JPEG whose pictures after the fifth say they are 0 lines
	// high: far more in a row than are ever passed over.
	VideoFrameTestKit::ClipSpec clip = Spec("mjpeg", 120);
	clip.codec = AV_CODEC_ID_MJPEG;
	std::string url = Clip("broken.mjpeg", clip);
	std::string path = url.substr(strlen("file:"));
	std::vector<char> bytes;
	{
		std::ifstream file(path, std::ios::binary);
		bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}
	int32 pictures = 0;
	for (size_t i = 0; i + 7 < bytes.size(); i++) {
		// A start-of-frame marker: length, precision, then the height.
		if (uint8(bytes[i]) == 0xff && uint8(bytes[i + 1]) == 0xc0 && ++pictures > 5) {
			bytes[i + 5] = 0;
			bytes[i + 6] = 0;
		}
	}
	ASSERT_EQ(120, pictures);
	std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());

	VideoFileReader reader;
	ASSERT_EQ(B_OK, reader.Open(url.c_str(), kReadTimeout));
	reader.Start();
	int32 taken = 0;
	double seconds;
	while (Next(reader, &seconds))
		taken++;
	std::string failure;
	EXPECT_TRUE(reader.Ended(&failure));
	EXPECT_LE(taken, 5);
	EXPECT_NE("", failure);
}


// 1, 2, 4 ... seconds, and never more than 30.
TEST_F(VideoFileReaderTest, ThePauseBeforeEachAttemptGrowsAndIsBounded)
{
	const bigtime_t expected[] = { 1, 2, 4, 8, 16, 30, 30, 30 };
	for (int32 failures = 0; failures < 8; failures++)
		EXPECT_EQ(VideoFileReader::PauseAfter(failures), expected[failures] * 1000000) << failures;
	EXPECT_EQ(VideoFileReader::PauseAfter(1000), 30000000);
}


// One decoder thread for every picture a single thread decodes with ease,
// up to and beyond 1080p at 30 frames a second; more only for pictures that
// need them, never more than the processors, and a rate the stream does not
// tell taken as 30.
TEST_F(VideoFileReaderTest, DecoderThreadsFollowThePicturesSizeAndRate)
{
	int32 processors = static_cast<int32>(std::max(1u, std::thread::hardware_concurrency()));
	struct Case {
		int32 width;
		int32 height;
		double rate;
		int32 threads;
	};
	const Case cases[] = {
		{ 640, 480, 30, 1 },
		{ 1280, 720, 60, 1 },
		{ 1920, 1080, 30, 1 },
		{ 1920, 1080, 0, 1 },
		{ 1920, 1080, 1e9, 1 },
		{ 1920, 1080, 60, 2 },
		{ 3840, 2160, 30, 3 },
		{ 3840, 2160, 60, 5 },
		{ 7680, 4320, 120, 16 },
		{ 0, 0, 30, 1 },
		{ -5, 480, 30, 1 },
	};
	for (const Case& test : cases) {
		EXPECT_EQ(std::min(test.threads, processors),
			VideoFileReader::DecoderThreadsFor(test.width, test.height, test.rate))
			<< test.width << "x" << test.height << " at " << test.rate;
	}
}
