#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "VideoFileReader.h"


namespace {

// One decoder thread for every picture a single thread decodes with ease,
// up to and beyond 1080p at 30 frames a second; more only for pictures that
// need them, never more than the processors, and a rate the stream does not
// tell taken as 30.
TEST(VideoFileReaderTest, DecoderThreadsFollowThePicturesSizeAndRate)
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

} // namespace
