#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <MediaAddOn.h>
#include <MediaRoster.h>
#include <ParameterWeb.h>
#include <Region.h>
#include <TimeSource.h>

#include "CaptureRig.h"
#include "MediaServer.h"
#include "NumberedClip.h"
#include "ParameterWatcher.h"
#include "VideoFileAddOn.h"
#include "VideoFileNode.h"
#include "VideoFileReader.h"
#include "VideoFrameTestKit.h"
#include "WaitUntil.h"

using BPrivate::MediaServer;

namespace {


// The add-on, telling which source each flavour it is asked for stands for
// instead of making its node.
class SourceRecordingAddOn : public VideoFileAddOn {
public:
	SourceRecordingAddOn()
		: VideoFileAddOn(0)
	{
	}

	std::vector<std::string> sources;

protected:
	status_t MakeNodeFor(const flavor_info*, const std::string& url, BMediaNode**) override
	{
		sources.push_back(url);
		return B_ERROR;
	}
};

// A listener on the loopback address that nothing should reach.
class LoopbackListener {
public:
	LoopbackListener()
		: fSocket(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)),
		  fPort(0)
	{
		struct sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t length = sizeof(address);
		if (fSocket >= 0 && bind(fSocket, reinterpret_cast<sockaddr*>(&address), length) == 0
			&& listen(fSocket, 4) == 0
			&& getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
			fPort = ntohs(address.sin_port);
		}
		EXPECT_NE(0, fPort);
	}

	~LoopbackListener() { close(fSocket); }

	int Port() const { return fPort; }

	// Whether anyone has connected so far.
	bool Reached()
	{
		int connection = accept(fSocket, nullptr, nullptr);
		if (connection < 0)
			return false;
		close(connection);
		return true;
	}

private:
	int fSocket;
	int fPort;
};


const int32 kWidth = 64;
const int32 kHeight = 48;
const int32 kRate = 10;


// Counts the timed events that reach the node.
class EventCountingFileNode : public VideoFileNode {
public:
	EventCountingFileNode(const flavor_info* flavor, const char* url)
		: BMediaNode(flavor->name),
		  VideoFileNode(nullptr, flavor, url)
	{
	}

	int32 Events() const { return fEvents; }

protected:
	void HandleEvent(const media_timed_event* event, bigtime_t lateness, bool realTime) override
	{
		fEvents++;
		VideoFileNode::HandleEvent(event, lateness, realTime);
	}

private:
	std::atomic<int32> fEvents = 0;
};


// A folder of its own with clips the test makes.
class VideoFileNodeTest : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vix2-videos-XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(pattern));
		fFolder = pattern;
		fClip = fFolder + "/clip.mkv";
		ASSERT_EQ(B_OK,
			VideoFrameTestKit::WriteClip(fClip.c_str(), "matroska", kWidth, kHeight, kRate, 30));
		MediaServer::ResetForTesting("running");
		fRoster = BMediaRoster::Roster(&fStatus);
		ASSERT_NE(nullptr, fRoster);
	}

	void TearDown() override
	{
		fRig.reset();
		if (fNode != nullptr)
			fRoster->ReleaseNode(fNode->Node());
		MediaServer::ResetForTesting("running");
		std::string command = "rm -rf '" + fFolder + "'";
		system(command.c_str());
	}

	// Plays `url`, connected to a rig in `space`, at twice the clip's size.
	void Play(const std::string& url, color_space space = B_RGB32, int32 width = kWidth,
		int32 height = kHeight)
	{
		memset(&fFlavor, 0, sizeof(fFlavor));
		fFlavor.name = const_cast<char*>("clip");
		fNode = new EventCountingFileNode(&fFlavor, url.c_str());
		ASSERT_EQ(B_OK, fNode->InitCheck());
		ASSERT_EQ(B_OK, fRoster->RegisterNode(fNode));
		fRig = std::make_unique<CaptureRig>(fRoster, fNode->Node());
		ASSERT_TRUE(fRig->Connect(space, 2 * width, 2 * height));
	}

	// Plays a numbered clip and notes the number of every picture sent.
	void PlayNumbered(const std::string& path)
	{
		Play("file:" + path, B_RGB32, NumberedClip::kWidth, NumberedClip::kHeight);
		fRig->WatchBuffers([this]() {
			int32 number = NumberedClip::Read(
				[this](int32 x, int32 y) { return fRig->ColorAt(2 * x + 1, 2 * y + 1); });
			std::lock_guard<std::mutex> locker(fNumbersLock);
			fNumbers.push_back(number);
		});
	}

	std::vector<int32> Numbers()
	{
		std::lock_guard<std::mutex> locker(fNumbersLock);
		return fNumbers;
	}

	// The end of the position's slider.
	float LastPosition()
	{
		BParameterWeb* web = nullptr;
		EXPECT_EQ(B_OK, fRoster->GetParameterWebFor(fNode->Node(), &web));
		float last = -1;
		for (int32 i = 0; web != nullptr && i < web->CountParameters(); i++) {
			BParameter* parameter = web->ParameterAt(i);
			if (parameter->ID() == VideoFileNode::kPositionParameter)
				last = static_cast<BContinuousParameter*>(parameter)->MaxValue();
		}
		delete web;
		return last;
	}

	bool SetPosition(float seconds)
	{
		return fRig->SetParameter(VideoFileNode::kPositionParameter, &seconds, sizeof(seconds));
	}

	// The state line of the Stream tab.
	std::string StateText()
	{
		BParameterWeb* web = nullptr;
		if (fRoster->GetParameterWebFor(fNode->Node(), &web) != B_OK || web == nullptr)
			return "";
		std::string text;
		for (int32 i = 0; i < web->CountParameters(); i++) {
			if (web->ParameterAt(i)->ID() == VideoFileNode::kStateText)
				text = web->ParameterAt(i)->Name();
		}
		delete web;
		return text;
	}

	void WaitUntilState(const std::string& start)
	{
		bigtime_t deadline = system_time() + 15000000;
		while (StateText().compare(0, start.size(), start) != 0 && system_time() < deadline)
			snooze(20000);
		EXPECT_EQ(StateText().compare(0, start.size(), start), 0) << StateText();
	}

	static int32 CountOf(const std::string& text, const char* part)
	{
		int32 count = 0;
		for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
			count++;
		return count;
	}

	std::string fFolder;
	std::string fClip;
	BMediaRoster* fRoster = nullptr;
	status_t fStatus = B_OK;
	flavor_info fFlavor;
	EventCountingFileNode* fNode = nullptr;
	std::unique_ptr<CaptureRig> fRig;
	std::mutex fNumbersLock;
	std::vector<int32> fNumbers;
};


class VideoFileSpaceTest : public VideoFileNodeTest,
						   public testing::WithParamInterface<color_space> { };

} // namespace


TEST_P(VideoFileSpaceTest, AFrameOfKnownColoursLandsScaledAndClipped)
{
	Play("file:" + fClip, GetParam());
	BRegion visible(clipping_rect { 0, 0, 2 * kWidth - 1, 2 * kHeight - 1 });
	clipping_rect hole = { 30, 20, 90, 70 };
	visible.Exclude(hole);
	ASSERT_TRUE(fRig->Clip(visible));
	ASSERT_TRUE(fRig->Start());
	ASSERT_TRUE(fRig->WaitForFrame());
	// Nothing is written while the pixels are read.
	fRig->Disconnect();
	int32 misplaced = 0;
	for (int32 y = 0; y < 2 * kHeight; y++) {
		for (int32 x = 0; x < 2 * kWidth + 8; x++) {
			bool inHole = x >= hole.left && x <= hole.right && y >= hole.top && y <= hole.bottom;
			if (x >= 2 * kWidth || inHole) {
				misplaced += fRig->Untouched(x, y) ? 0 : 1;
				continue;
			}
			if (abs(x - kWidth) < 6 || abs(y - kHeight) < 6)
				continue;
			int32 expected = (y / kHeight) * 2 + x / kWidth;
			if (VideoFrameTestKit::NearestQuadrant(fRig->ColorAt(x, y), false) != expected)
				misplaced++;
		}
	}
	EXPECT_EQ(0, misplaced);
}


INSTANTIATE_TEST_SUITE_P(
	EverySpace, VideoFileSpaceTest, testing::Values(B_RGB32, B_RGB16, B_RGB15, B_CMAP8));


TEST_F(VideoFileNodeTest, ThePictureKeepsItsShapeUnlessKeepAspectIsOff)
{
	struct Shape {
		const char* name;
		int32 width;
		int32 height;
		AVRational codecAspect;
		AVRational containerAspect;
	};
	// Each a 16:9 picture: black above and below it in the 4:3 frame.
	const Shape kShapes[] = {
		{ "wide", 64, 36, { 0, 1 }, { 0, 1 } },
		{ "anamorphic", 64, 48, { 4, 3 }, { 0, 1 } },
		{ "anamorphic in the container", 64, 48, { 0, 1 }, { 4, 3 } },
	};
	const clipping_rect kPicture = { 0, 12, 2 * kWidth - 1, 83 };
	int32 keepAspect = -1;
	for (const Shape& shape : kShapes) {
		SCOPED_TRACE(shape.name);
		VideoFrameTestKit::ClipSpec clip;
		clip.width = shape.width;
		clip.height = shape.height;
		clip.rate = kRate;
		clip.sampleAspect = shape.codecAspect;
		clip.containerAspect = shape.containerAspect;
		std::string path = fFolder + "/" + shape.name + ".mkv";
		ASSERT_EQ(B_OK, VideoFrameTestKit::WriteClip(path.c_str(), clip));
		Play("file:" + path);
		keepAspect = fRig->ParameterNamed("Keep Aspect");
		ASSERT_EQ(VideoProducerNode::kKeepAspectParameter, keepAspect);
		ASSERT_TRUE(fRig->Start());
		ASSERT_TRUE(fRig->WaitForFrame());
		fRig->WaitUntilBufferIsBack();
		int32 misplaced = 0;
		for (int32 y = 0; y < 2 * kHeight; y += 3) {
			for (int32 x = 0; x < 2 * kWidth; x += 3) {
				rgb_color color = fRig->ColorAt(x, y);
				if (y < kPicture.top || y > kPicture.bottom) {
					misplaced += color.red + color.green + color.blue == 0 ? 0 : 1;
					continue;
				}
				int32 pictureY = y - kPicture.top;
				if (abs(x - kWidth) < 6 || abs(pictureY - 36) < 6)
					continue;
				int32 expected = (pictureY / 36) * 2 + x / kWidth;
				if (VideoFrameTestKit::NearestQuadrant(color, false) != expected)
					misplaced++;
			}
		}
		EXPECT_EQ(0, misplaced);

		// Filling the frame, the picture's red reaches its top line.
		ASSERT_TRUE(fRig->Choose(keepAspect, 0));
		int32 before = fRig->Received();
		ASSERT_TRUE(fRig->WaitForFrameAfter(before + 1));
		fRig->WaitUntilBufferIsBack();
		EXPECT_EQ(0, VideoFrameTestKit::NearestQuadrant(fRig->ColorAt(10, 2), false));
		EXPECT_EQ(3, VideoFrameTestKit::NearestQuadrant(fRig->ColorAt(118, 93), false));
		fRig.reset();
		fRoster->ReleaseNode(fNode->Node());
		fNode = nullptr;
	}
}


TEST_F(VideoFileNodeTest, FramesAreShownAtTheClipsRateOnTheTimeSource)
{
	Play("file:" + fClip);
	ASSERT_TRUE(fRig->Start());
	BTimeSource* timeSource = fRoster->MakeTimeSourceFor(fNode->Node());
	std::vector<bigtime_t> starts;
	std::vector<bigtime_t> arrivals;
	for (int32 i = 0; i < 6; i++) {
		ASSERT_TRUE(fRig->WaitForFrame());
		starts.push_back(fRig->LastStartTime());
		arrivals.push_back(timeSource->Now());
	}
	timeSource->Release();
	const bigtime_t period = 1000000 / kRate;
	for (size_t i = 1; i < starts.size(); i++) {
		// Whole frames apart: a frame may be dropped under load, never shown
		// between its neighbours' times.
		bigtime_t step = starts[i] - starts[i - 1];
		EXPECT_GE(step, period - 1000);
		EXPECT_LE(std::abs(step - (step + period / 2) / period * period), 1000) << step;
	}
	// The frames came at the pace of their times, not as fast as they decode.
	bigtime_t shown = starts.back() - starts.front();
	bigtime_t passed = arrivals.back() - arrivals.front();
	EXPECT_GT(passed, shown / 2);
	// Between frames the node sleeps: it wakes for a frame, or now and then
	// while none is decoded yet, never again and again for one not yet due.
	EXPECT_LT(fNode->Events(), 20 * static_cast<int32>(starts.size()));
}


TEST_F(VideoFileNodeTest, ThePositionIsAnnouncedAsItPlays)
{
	ParameterWatcher* watcher = new ParameterWatcher;
	watcher->Run();
	Play("file:" + fClip);
	ASSERT_EQ(B_OK,
		fRoster->StartWatching(BMessenger(watcher), fNode->Node(), B_MEDIA_NEW_PARAMETER_VALUE));
	ASSERT_TRUE(fRig->Start());
	// A second of the clip: a few announcements, each further on, never
	// one for every frame.
	for (int32 i = 0; i < kRate; i++)
		ASSERT_TRUE(fRig->WaitForFrame());
	std::vector<float> positions = watcher->FloatsOf(VideoFileNode::kPositionParameter);
	fRoster->StopWatching(BMessenger(watcher), fNode->Node(), B_MEDIA_NEW_PARAMETER_VALUE);
	ASSERT_TRUE(watcher->Lock());
	watcher->Quit();
	EXPECT_GE(positions.size(), 2u);
	EXPECT_LT(positions.size(), size_t(kRate));
	EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}


TEST_F(VideoFileNodeTest, PauseHoldsThePictureAndLoopStartsAgain)
{
	Play("file:" + fClip);
	ASSERT_TRUE(fRig->Start());
	ASSERT_TRUE(fRig->WaitForFrame());
	ASSERT_TRUE(fRig->Choose(VideoFileNode::kPauseParameter, 1));
	// Whatever was on its way has come.
	fRig->WaitForFrame(3 * 1000000 / kRate);
	int32 eventsBefore = fNode->Events();
	EXPECT_FALSE(fRig->WaitForFrame(5 * 1000000 / kRate));
	// Paused, it looks again now and then: a hundred times in half a second
	// would be a node that never sleeps.
	EXPECT_LT(fNode->Events() - eventsBefore, 100);
	ASSERT_TRUE(fRig->Choose(VideoFileNode::kPauseParameter, 0));
	EXPECT_TRUE(fRig->WaitForFrame());

	// The clip has 30 frames; with looping on, more come than it has.
	ASSERT_TRUE(fRig->Choose(VideoFileNode::kLoopParameter, 1));
	ASSERT_TRUE(fRig->Choose(VideoFileNode::kRestartParameter, 1));
	int32 before = fRig->Received();
	bool looped = false;
	for (int32 i = 0; i < 60 && !looped; i++) {
		ASSERT_TRUE(fRig->WaitForFrame());
		looped = fRig->Received() - before > 32;
	}
	EXPECT_TRUE(looped);
}


TEST_F(VideoFileNodeTest, FramesGoOutOnTimeAfterAPauseAndAfterALoopWhichIsAnnounced)
{
	ParameterWatcher* watcher = new ParameterWatcher;
	watcher->Run();
	Play("file:" + fClip);
	ASSERT_EQ(B_OK,
		fRoster->StartWatching(BMessenger(watcher), fNode->Node(), B_MEDIA_NEW_PARAMETER_VALUE));
	BTimeSource* clock = fRoster->MakeTimeSourceFor(fNode->Node());
	ASSERT_NE(nullptr, clock);
	// Each frame comes for its time, not long after it.
	auto expectOnTime = [&](const char* step) {
		SCOPED_TRACE(step);
		for (int32 i = 0; i < 5; i++) {
			ASSERT_TRUE(fRig->WaitForFrame());
			EXPECT_GT(fRig->LastStartTime(), clock->Now() - 500000);
		}
	};
	ASSERT_TRUE(fRig->Start());
	expectOnTime("playing");

	ASSERT_TRUE(fRig->Choose(VideoFileNode::kPauseParameter, 1));
	fRig->WaitForFrame(3 * 1000000 / kRate);
	EXPECT_FALSE(fRig->WaitForFrame(1500000)) << "paused for a second and a half";
	ASSERT_TRUE(fRig->Choose(VideoFileNode::kPauseParameter, 0));
	expectOnTime("after the pause");

	// Looping, the position goes back to the start, and says so.
	ASSERT_TRUE(fRig->Choose(VideoFileNode::kLoopParameter, 1));
	auto looped = [&] {
		std::vector<float> positions = watcher->FloatsOf(VideoFileNode::kPositionParameter);
		return std::adjacent_find(positions.begin(), positions.end(), std::greater<float>())
			!= positions.end();
	};
	for (int32 i = 0; i < 4 * 30 && !looped(); i++)
		ASSERT_TRUE(fRig->WaitForFrame());
	EXPECT_TRUE(looped());
	expectOnTime("after the loop");

	clock->Release();
	fRoster->StopWatching(BMessenger(watcher), fNode->Node(), B_MEDIA_NEW_PARAMETER_VALUE);
	ASSERT_TRUE(watcher->Lock());
	watcher->Quit();
}


// The position's slider follows the playing of a clip that knows its
// length; of one that does not (raw MPEG-4 video), there is no position to
// tell.
TEST_F(VideoFileNodeTest, OnlyAClipThatCanSeekTellsItsPosition)
{
	const struct {
		const char* name;
		const char* container;
		bool tells;
	} kCases[] = { { "clip.mkv", "matroska", true }, { "clip.m4v", "m4v", false } };
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.container);
		std::string path = fFolder + "/told-" + test.name;
		ASSERT_EQ(B_OK,
			VideoFrameTestKit::WriteClip(path.c_str(), test.container, kWidth, kHeight, kRate, 30));
		ParameterWatcher* watcher = new ParameterWatcher;
		watcher->Run();
		Play("file:" + path);
		ASSERT_EQ(B_OK,
			fRoster->StartWatching(
				BMessenger(watcher), fNode->Node(), B_MEDIA_NEW_PARAMETER_VALUE));
		ASSERT_TRUE(fRig->Start());
		// A second of playing: past several steps of the slider.
		for (int32 i = 0; i < kRate; i++)
			ASSERT_TRUE(fRig->WaitForFrame());
		EXPECT_EQ(test.tells, !watcher->FloatsOf(VideoFileNode::kPositionParameter).empty());
		fRoster->StopWatching(BMessenger(watcher), fNode->Node(), B_MEDIA_NEW_PARAMETER_VALUE);
		ASSERT_TRUE(watcher->Lock());
		watcher->Quit();
		fRig.reset();
		EXPECT_EQ(B_OK, fRoster->ReleaseNode(fNode->Node()));
		fNode = nullptr;
	}
}


TEST_F(VideoFileNodeTest, ThePositionReadsBackInSecondsWithinTheClip)
{
	Play("file:" + fClip);
	ASSERT_TRUE(fRig->Start());
	for (int32 i = 0; i < kRate; i++)
		ASSERT_TRUE(fRig->WaitForFrame());
	auto position = [&] {
		float seconds = -1;
		size_t size = sizeof(seconds);
		EXPECT_TRUE(fRig->GetValue(VideoFileNode::kPositionParameter, &seconds, &size));
		EXPECT_EQ(sizeof(seconds), size);
		return seconds;
	};
	float played = position();
	EXPECT_GT(played, 0.5f);
	EXPECT_LT(played, 2.5f);

	// The restart button's item starts again; any other value does not.
	ASSERT_TRUE(fRig->Choose(VideoFileNode::kRestartParameter, 0));
	ASSERT_TRUE(fRig->WaitForFrame());
	EXPECT_GE(position(), played);

	// A position past the end is the end.
	float far = 1e6f;
	ASSERT_TRUE(fRig->SetParameter(VideoFileNode::kPositionParameter, &far, sizeof(far)));
	EXPECT_LE(position(), 3.0f);
}


namespace {

const int32 kSeekRate = 25;
const int32 kSeekTarget = 5 * kSeekRate;


// Ten seconds of numbered frames with one key frame, the first: a position
// is reached only by decoding on from there.
class VideoFileSeekTest : public VideoFileNodeTest {
protected:
	void SetUp() override
	{
		VideoFileNodeTest::SetUp();
		fLong = fFolder + "/long.mkv";
		ASSERT_EQ(
			B_OK, NumberedClip::Write(fLong.c_str(), "matroska", kSeekRate, 10 * kSeekRate, 1000));
		ASSERT_EQ(1, NumberedClip::CountKeyFrames(fLong.c_str()));
	}

	// The numbers sent from `index` on.
	std::vector<int32> NumbersFrom(size_t index)
	{
		std::vector<int32> numbers = Numbers();
		return std::vector<int32>(numbers.begin() + std::min(index, numbers.size()), numbers.end());
	}

	std::string fLong;
};

} // namespace


TEST_F(VideoFileSeekTest, APositionSetWhilePausedShowsItsFrameAtOnce)
{
	PlayNumbered(fLong);
	ASSERT_TRUE(fRig->Start());
	ASSERT_TRUE(fRig->WaitForFrame());
	ASSERT_TRUE(fRig->Choose(VideoFileNode::kPauseParameter, 1));
	// Whatever was on its way has come.
	while (fRig->WaitForFrame(3 * 1000000 / kSeekRate)) {
	}
	size_t before = Numbers().size();

	ASSERT_TRUE(SetPosition(5.0f));
	ASSERT_TRUE(fRig->WaitForFrame());
	std::vector<int32> shown = NumbersFrom(before);
	ASSERT_FALSE(shown.empty());
	EXPECT_NEAR(kSeekTarget, shown.front(), 1);
	// Still paused: that frame, and no other.
	EXPECT_FALSE(fRig->WaitForFrame(5 * 1000000 / kSeekRate));
	for (int32 number : NumbersFrom(before))
		EXPECT_EQ(shown.front(), number);
}


TEST_F(VideoFileSeekTest, APositionSetWhilePlayingIsWhereThePlayingGoesOn)
{
	PlayNumbered(fLong);
	ASSERT_TRUE(fRig->Start());
	ASSERT_TRUE(fRig->WaitForFrame());
	ASSERT_TRUE(SetPosition(5.0f));
	// Frames on their way before the seek are the clip's first second.
	size_t jump = 0;
	for (int32 i = 0; i < 100 && jump == 0; i++) {
		ASSERT_TRUE(fRig->WaitForFrame());
		std::vector<int32> numbers = Numbers();
		for (size_t index = 0; index < numbers.size() && jump == 0; index++) {
			if (numbers[index] > 2 * kSeekRate)
				jump = index;
		}
	}
	ASSERT_NE(0u, jump) << "the seek never showed";
	std::vector<int32> numbers = Numbers();
	EXPECT_NEAR(kSeekTarget, numbers[jump], 1);
	// From there it plays on, frame after frame.
	for (int32 i = 0; i < 3; i++)
		ASSERT_TRUE(fRig->WaitForFrame());
	numbers = NumbersFrom(jump);
	EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
	EXPECT_LT(numbers.back(), kSeekTarget + 20);
}


TEST_F(VideoFileNodeTest, ASeekPastTheLastFrameGivesTheLastFrame)
{
	// Such a position is in the slider where the container's duration
	// takes in a longer sound.
	std::string path = fFolder + "/short.mkv";
	ASSERT_EQ(B_OK, NumberedClip::Write(path.c_str(), "matroska", 25, 10, 5));
	VideoFileReader reader;
	ASSERT_EQ(B_OK, reader.Open(("file:" + path).c_str(), 2000000));
	reader.Seek(60);
	reader.Start();
	double seconds = -1;
	AVFrame* frame = nullptr;
	WaitUntil(
		[&]() { return (frame = reader.TakeFrame(&seconds)) != nullptr || reader.Ended(nullptr); });
	ASSERT_NE(nullptr, frame);
	av_frame_free(&frame);
	EXPECT_NEAR(0.36, seconds, 0.001);
	reader.Stop();
}


TEST_F(VideoFileNodeTest, LoopTickedAfterTheEndPlaysTheFileAgain)
{
	std::string path = fFolder + "/short.mkv";
	ASSERT_EQ(B_OK, NumberedClip::Write(path.c_str(), "matroska", 25, 10, 5));
	PlayNumbered(path);
	ASSERT_TRUE(fRig->Start());
	// Played to its end.
	while (fRig->WaitForFrame(500000)) {
	}
	std::vector<int32> played = Numbers();
	ASSERT_FALSE(played.empty());
	EXPECT_EQ(9, played.back());

	ASSERT_TRUE(fRig->Choose(VideoFileNode::kLoopParameter, 1));
	ASSERT_TRUE(fRig->WaitForFrame(5000000));
	std::vector<int32> again = Numbers();
	ASSERT_GT(again.size(), played.size());
	EXPECT_EQ(0, again[played.size()]);
}


TEST_F(VideoFileNodeTest, ACopyCutShortEndsItsSliderWhereItsVideoEnds)
{
	struct Case {
		const char* name;
		const char* container;
	};
	for (const Case& test : { Case { "cut.mkv", "matroska" }, Case { "cut.mp4", "mp4" } }) {
		SCOPED_TRACE(test.container);
		std::string whole = fFolder + "/whole-" + test.name;
		ASSERT_EQ(B_OK, NumberedClip::Write(whole.c_str(), test.container, kRate, 40, 5));
		std::ifstream file(whole, std::ios::binary);
		std::vector<char> bytes(
			(std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		std::string cut = fFolder + "/" + test.name;
		std::ofstream(cut, std::ios::binary).write(bytes.data(), bytes.size() * 6 / 10);
		double end = NumberedClip::DecodedEnd(cut.c_str());
		ASSERT_GT(end, 0.2);
		ASSERT_LT(end, 3.5);

		for (const std::string& path : { whole, cut }) {
			SCOPED_TRACE(path);
			Play("file:" + path, B_RGB32, NumberedClip::kWidth, NumberedClip::kHeight);
			double expected = path == whole ? 4.0 : end;
			EXPECT_NEAR(expected, LastPosition(), 1.0 / kRate + 0.001);
			fRig.reset();
			EXPECT_EQ(B_OK, fRoster->ReleaseNode(fNode->Node()));
			fNode = nullptr;
		}
	}
}


TEST_F(VideoFileNodeTest, WhatTheClippingGivesBackIsPaintedAgainFromTheLastFrameAndNothingElse)
{
	Play("file:" + fClip);
	ASSERT_TRUE(fRig->Start());
	ASSERT_TRUE(fRig->WaitForFrame());
	ASSERT_TRUE(fRig->Choose(VideoFileNode::kPauseParameter, 1));
	while (fRig->WaitForFrame(3 * 1000000 / kRate)) {
	}
	// A window comes over the middle: what stays visible still shows the
	// picture, so nothing is painted.
	BRegion whole(clipping_rect { 0, 0, 2 * kWidth - 1, 2 * kHeight - 1 });
	clipping_rect hole = { 30, 20, 90, 70 };
	BRegion covered = whole;
	covered.Exclude(hole);
	ASSERT_TRUE(fRig->Clip(covered));
	EXPECT_FALSE(fRig->WaitForFrame(3 * 1000000 / kRate));
	// It goes: only what it covered is painted again, with the last frame.
	fRig->Wipe();
	ASSERT_TRUE(fRig->Clip(whole));
	ASSERT_TRUE(fRig->WaitForFrame());
	int32 misplaced = 0;
	for (int32 y = 0; y < 2 * kHeight; y++) {
		for (int32 x = 0; x < 2 * kWidth + 8; x++) {
			bool inHole = x >= hole.left && x <= hole.right && y >= hole.top && y <= hole.bottom;
			if (!inHole) {
				misplaced += fRig->Untouched(x, y) ? 0 : 1;
				continue;
			}
			if (abs(x - kWidth) < 6 || abs(y - kHeight) < 6)
				continue;
			int32 expected = (y / kHeight) * 2 + x / kWidth;
			if (VideoFrameTestKit::NearestQuadrant(fRig->ColorAt(x, y), false) != expected)
				misplaced++;
		}
	}
	EXPECT_EQ(0, misplaced);
}


TEST_F(VideoFileNodeTest, TruncatedAndCorruptedCopiesEndCleanly)
{
	std::ifstream file(fClip, std::ios::binary);
	std::vector<char> bytes(
		(std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	ASSERT_GT(bytes.size(), 1000u);
	std::string truncated = fFolder + "/truncated.mkv";
	std::ofstream(truncated, std::ios::binary).write(bytes.data(), bytes.size() / 2);
	std::string corrupted = fFolder + "/corrupted.mkv";
	std::vector<char> damaged = bytes;
	srand(7);
	for (size_t i = damaged.size() / 4; i < damaged.size(); i += 13)
		damaged[i] = static_cast<char>(rand());
	std::ofstream(corrupted, std::ios::binary).write(damaged.data(), damaged.size());

	for (const std::string& path : { truncated, corrupted }) {
		SCOPED_TRACE(path);
		flavor_info flavor;
		memset(&flavor, 0, sizeof(flavor));
		flavor.name = const_cast<char*>("damaged");
		VideoFileNode* node = new VideoFileNode(nullptr, &flavor, ("file:" + path).c_str());
		if (node->InitCheck() != B_OK) {
			delete node;
			continue;
		}
		ASSERT_EQ(B_OK, fRoster->RegisterNode(node));
		{
			CaptureRig rig(fRoster, node->Node());
			ASSERT_TRUE(rig.Connect(B_RGB32, kWidth, kHeight));
			ASSERT_TRUE(rig.Start());
			// It plays what there is and then stops; it never hangs.
			while (rig.WaitForFrame(2000000)) {
			}
		}
		EXPECT_EQ(B_OK, fRoster->ReleaseNode(node->Node()));
	}
}


namespace {

sockaddr_in
Loopback(int port)
{
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	address.sin_port = htons(port);
	return address;
}


// A port of the loopback address that nobody listens on now.
int
FreePort(int type)
{
	int socket = ::socket(AF_INET, type, 0);
	sockaddr_in address = Loopback(0);
	socklen_t length = sizeof(address);
	bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
	close(socket);
	return ntohs(address.sin_port);
}


// A live stream of quadrants the test serves on the loopback address, in
// real time, until it is stopped; it can be started again.
class LoopbackSender {
public:
	virtual ~LoopbackSender() { }
	virtual std::string URL() const = 0;
	virtual void Start() = 0;
	virtual void Stop() = 0;
};


// MPEG-TS over UDP.
class UdpSender : public LoopbackSender {
public:
	UdpSender()
		: fPort(FreePort(SOCK_DGRAM))
	{
	}

	~UdpSender() override { Stop(); }

	std::string URL() const override { return "udp://127.0.0.1:" + std::to_string(fPort); }

	void Start() override
	{
		fStop = false;
		fThread = std::thread([this]() {
			std::string target = URL() + "?pkt_size=1316";
			VideoFrameTestKit::WriteClip(
				target.c_str(), "mpegts", kWidth, kHeight, 25, -1, true, &fStop);
		});
	}

	void Stop() override
	{
		fStop = true;
		if (fThread.joinable())
			fThread.join();
	}

private:
	int fPort;
	std::atomic<bool> fStop { false };
	std::thread fThread;
};


// An HTTP server on a port of its own that answers one request a
// connection; stopping it closes the connection it is answering and the
// port.
class LoopbackHttpServer : public LoopbackSender {
public:
	LoopbackHttpServer()
		: fPort(FreePort(SOCK_STREAM))
	{
	}

	~LoopbackHttpServer() override { Stop(); }

	void Start() override
	{
		// A client that went costs the write, not the process.
		signal(SIGPIPE, SIG_IGN);
		fStop = false;
		fListener = ::socket(AF_INET, SOCK_STREAM, 0);
		int reuse = 1;
		setsockopt(fListener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
		sockaddr_in address = Loopback(fPort);
		ASSERT_EQ(bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
		ASSERT_EQ(listen(fListener, 4), 0);
		fThread = std::thread([this]() { _Serve(); });
	}

	void Stop() override
	{
		fStop = true;
		if (fListener >= 0)
			shutdown(fListener, SHUT_RDWR);
		if (int client = fClient.exchange(-1); client >= 0)
			shutdown(client, SHUT_RDWR);
		if (fThread.joinable())
			fThread.join();
		if (fListener >= 0)
			close(fListener);
		fListener = -1;
	}

protected:
	std::string Address() const { return "http://127.0.0.1:" + std::to_string(fPort); }
	// Answers the request (its first line) on client.
	virtual void Answer(int client, const std::string& request) = 0;

	std::atomic<bool> fStop { false };

private:
	void _Serve()
	{
		while (!fStop) {
			int client = accept(fListener, nullptr, nullptr);
			if (client < 0)
				return;
			char request[2048];
			ssize_t got = recv(client, request, sizeof(request) - 1, 0);
			if (got > 0) {
				fClient = client;
				request[got] = '\0';
				Answer(client, std::string(request, strcspn(request, "\r\n")));
			}
			if (fClient.exchange(-1) >= 0 || got <= 0)
				shutdown(client, SHUT_RDWR);
			close(client);
		}
	}

	int fPort = 0;
	int fListener = -1;
	std::atomic<int> fClient { -1 };
	std::thread fThread;
};


// MPEG-TS over HTTP: each request is answered with a stream written
// straight into the connection.
class HttpSender : public LoopbackHttpServer {
public:
	std::string URL() const override { return Address() + "/live.ts"; }

protected:
	void Answer(int client, const std::string&) override
	{
		const char header[] = "HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\n\r\n";
		if (send(client, header, sizeof(header) - 1, MSG_NOSIGNAL) <= 0)
			return;
		// Until the client goes or the server stops.
		std::string target = "pipe:" + std::to_string(client);
		VideoFrameTestKit::WriteClip(
			target.c_str(), "mpegts", kWidth, kHeight, 25, -1, true, &fStop);
	}
};


// HLS: a folder that the hls muxer keeps writing, served file by file.
// Live, its playlist never ends and only the server stops and starts;
// otherwise it is written whole first, and ends.
class HlsSender : public LoopbackHttpServer {
public:
	explicit HlsSender(bool live = true)
	{
		char pattern[] = "/tmp/vix2-hls-XXXXXX";
		EXPECT_NE(nullptr, mkdtemp(pattern));
		fFolder = pattern;
		VideoFrameTestKit::ClipSpec clip;
		clip.container = "hls";
		clip.width = kWidth;
		clip.height = kHeight;
		clip.rate = 25;
		clip.frames = live ? -1 : 50;
		clip.containerOptions = live
			? "hls_time=0.5:hls_list_size=6:hls_flags=delete_segments+omit_endlist"
			: "hls_time=0.5:hls_playlist_type=vod";
		std::string playlist = fFolder + "/live.m3u8";
		if (!live) {
			EXPECT_EQ(B_OK, VideoFrameTestKit::WriteClip(playlist.c_str(), clip));
			return;
		}
		fWriter = std::thread([this, clip, playlist]() {
			VideoFrameTestKit::WriteClip(playlist.c_str(), clip, true, &fWriterStop);
		});
		// A playlist with a few segments to start from.
		bigtime_t deadline = system_time() + 10000000;
		while (CountOf(playlist, ".ts") < 3 && system_time() < deadline)
			snooze(20000);
	}

	~HlsSender() override
	{
		Stop();
		fWriterStop = true;
		if (fWriter.joinable())
			fWriter.join();
		std::string command = "rm -rf '" + fFolder + "'";
		system(command.c_str());
	}

	std::string URL() const override { return Address() + "/live.m3u8"; }

protected:
	void Answer(int client, const std::string& request) override
	{
		// "GET /name HTTP/1.1", a name of the folder's and nothing else.
		std::string name;
		if (request.compare(0, 5, "GET /") == 0)
			name = request.substr(5, request.find(' ', 5) - 5);
		std::string body;
		bool found = !name.empty() && name.find('/') == std::string::npos
			&& ReadWhole(fFolder + "/" + name, &body);
		std::string answer = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
		answer
			+= "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
		answer += body;
		send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
	}

private:
	static bool ReadWhole(const std::string& path, std::string* contents)
	{
		std::ifstream file(path, std::ios::binary);
		if (!file)
			return false;
		contents->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
		return true;
	}

	static int32 CountOf(const std::string& path, const char* part)
	{
		std::string text;
		if (!ReadWhole(path, &text))
			return 0;
		int32 count = 0;
		for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
			count++;
		return count;
	}

	std::string fFolder;
	std::atomic<bool> fWriterStop { false };
	std::thread fWriter;
};


// Two neighbouring ports of the loopback address that nobody uses now, for
// RTP and RTCP; the first.
int
FreePortPair()
{
	for (int32 attempt = 0; attempt < 100; attempt++) {
		int port = FreePort(SOCK_DGRAM);
		int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in address = Loopback(port + 1);
		bool free = bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
		close(socket);
		if (free)
			return port;
	}
	return FreePort(SOCK_DGRAM);
}


// The server of Debian's rtsp-server-perl, started as that program starts
// it, but for two things: its library goes back to RTP ports from 20000
// whenever it has no stream, whatever it was told, and servers of tests
// that run at once would share them; and it ends with the test, even one
// that was killed.
const char* const kRtspServerScript = "$RTSP::Server::RTP_START_PORT = shift @ARGV;"
									  "my $parent = getppid();"
									  "my $watch = AnyEvent->timer(after => 1, interval => 1,"
									  "	cb => sub { exit 0 if getppid() != $parent });"
									  "RTSP::Server->new_with_options->listen;"
									  "AnyEvent->condvar->recv;";


// RTSP: Debian's RTSP::Server on ports of its own, as a relay that the
// test pushes a stream to; stopping it ends the server and the push.
class RtspSender : public LoopbackSender {
public:
	RtspSender()
		: fClientPort(FreePort(SOCK_STREAM)),
		  fSourcePort(FreePort(SOCK_STREAM)),
		  fRtpPort(FreePortPair())
	{
	}

	~RtspSender() override { Stop(); }

	std::string URL() const override
	{
		return "rtsp://127.0.0.1:" + std::to_string(fClientPort) + "/live";
	}

	void Start() override
	{
		std::vector<std::string> arguments = { "perl", "-MAnyEvent", "-MRTSP::Server", "-e",
			kRtspServerScript, std::to_string(fRtpPort), "--clientport",
			std::to_string(fClientPort), "--serverport", std::to_string(fSourcePort),
			"--rtp_start_port", std::to_string(fRtpPort), "--client_listen_address", "127.0.0.1",
			"--source_listen_address", "127.0.0.1", "--loglevel", "0" };
		std::vector<char*> argv;
		for (std::string& argument : arguments)
			argv.push_back(argument.data());
		argv.push_back(nullptr);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
		int spawned = posix_spawnp(&fServer, argv[0], &actions, nullptr, argv.data(), environ);
		posix_spawn_file_actions_destroy(&actions);
		ASSERT_EQ(spawned, 0) << "perl is not installed";
		// The server takes a moment to start; the push follows once it
		// listens.
		bigtime_t deadline = system_time() + 10000000;
		while (!_Listens(fSourcePort) && system_time() < deadline)
			snooze(20000);
		ASSERT_TRUE(_Listens(fSourcePort))
			<< "RTSP::Server did not start (librtsp-server-perl, in tools/install-deps)";
		fStop = false;
		fPusher = std::thread([this]() {
			std::string target = "rtsp://127.0.0.1:" + std::to_string(fSourcePort) + "/live";
			VideoFrameTestKit::WriteClip(
				target.c_str(), "rtsp", kWidth, kHeight, 25, -1, true, &fStop);
		});
		// Played once the push records: the server takes its RTP port then,
		// after it has answered players' DESCRIBE and before their SETUP
		// can succeed. Looked at without binding it, which would take it.
		while (!_Records() && system_time() < deadline)
			snooze(20000);
		ASSERT_TRUE(_Records()) << "the push did not reach the RTSP server";
	}

	void Stop() override
	{
		fStop = true;
		if (fPusher.joinable())
			fPusher.join();
		if (fServer > 0) {
			kill(fServer, SIGTERM);
			int status;
			waitpid(fServer, &status, 0);
			fServer = -1;
		}
	}

private:
	static bool _Listens(int port)
	{
		int socket = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in address = Loopback(port);
		bool listens = connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
		close(socket);
		return listens;
	}

	// Something has the server's first RTP port on the loopback address.
	bool _Records() const
	{
		char local[32];
		snprintf(local, sizeof(local), " 0100007F:%04X ", fRtpPort);
		std::ifstream sockets("/proc/net/udp");
		std::string line;
		while (std::getline(sockets, line)) {
			if (line.find(local) != std::string::npos)
				return true;
		}
		return false;
	}

	int fClientPort;
	int fSourcePort;
	int fRtpPort;
	pid_t fServer = -1;
	std::atomic<bool> fStop { false };
	std::thread fPusher;
};


struct SenderCase {
	const char* name;
	std::function<std::unique_ptr<LoopbackSender>()> make;
};

} // namespace


// A live stream has no end: stopped while playing it is lost, said so once,
// shown as reconnecting in the web, and opened again with growing pauses
// until it is back; Restart opens it again at once.
TEST_F(VideoFileNodeTest, ALiveStreamThatIsLostComesBackByItself)
{
	VideoFileReader::SetPauseScaleForTesting(0.25);
	const SenderCase cases[] = {
		{ "udp", [] { return std::make_unique<UdpSender>(); } },
		{ "http", [] { return std::make_unique<HttpSender>(); } },
		{ "hls", [] { return std::make_unique<HlsSender>(); } },
		{ "rtsp", [] { return std::make_unique<RtspSender>(); } },
	};
	for (const SenderCase& entry : cases) {
		SCOPED_TRACE(entry.name);
		std::unique_ptr<LoopbackSender> sender = entry.make();
		sender->Start();
		Play(sender->URL());
		ASSERT_TRUE(fRig->Start());
		ASSERT_TRUE(fRig->WaitForFrame());
		EXPECT_EQ(StateText(), "State: playing");

		testing::internal::CaptureStderr();
		sender->Stop();
		bigtime_t stopped = system_time();
		WaitUntilState("State: reconnecting");
		EXPECT_LT(system_time() - stopped, 3000000) << "the loss is seen within 3 s";
		// A few attempts fail while the sender is away.
		snooze(1500000);
		int32 before = fRig->Received();
		sender->Start();
		bigtime_t back = system_time();
		ASSERT_TRUE(fRig->WaitForFrameAfter(before + 3, 10000000));
		EXPECT_LT(system_time() - back, 10000000);
		WaitUntilState("State: playing");
		std::string errors = testing::internal::GetCapturedStderr();
		EXPECT_EQ(1, CountOf(errors, "the stream was lost")) << errors;
		EXPECT_EQ(1, CountOf(errors, "the stream is back")) << errors;

		// Restart opens it again at once, as a loss does, and it plays on.
		testing::internal::CaptureStderr();
		ASSERT_TRUE(fRig->Choose(VideoFileNode::kRestartParameter, 1));
		before = fRig->Received();
		ASSERT_TRUE(fRig->WaitForFrameAfter(before + 3, 10000000));
		errors = testing::internal::GetCapturedStderr();
		EXPECT_EQ(1, CountOf(errors, "the stream was lost (restarted)")) << errors;

		fRig.reset();
		EXPECT_EQ(B_OK, fRoster->ReleaseNode(fNode->Node()));
		fNode = nullptr;
		sender->Stop();
	}
	VideoFileReader::SetPauseScaleForTesting(1.0);
}


// A playlist that ends (#EXT-X-ENDLIST) is a file that happens to be served
// over HTTP: it plays to its end and ends there, without a loss.
TEST_F(VideoFileNodeTest, AnHlsPlaylistThatEndsIsAFile)
{
	HlsSender sender(false);
	sender.Start();
	testing::internal::CaptureStderr();
	Play(sender.URL());
	ASSERT_TRUE(fRig->Start());
	ASSERT_TRUE(fRig->WaitForFrame());
	WaitUntilState("State: ended");
	std::string errors = testing::internal::GetCapturedStderr();
	EXPECT_EQ(0, CountOf(errors, "the stream was lost")) << errors;
	EXPECT_GE(fRig->Received(), 10) << "played on to the end";
}


TEST_F(VideoFileNodeTest, TheAddOnOffersClipsOfTheFolderAndStreamsOfTheList)
{
	std::ofstream(fFolder + "/notes.txt") << "not a video\n";
	// A hidden copy, a pipe no one writes to (opening it would wait for
	// ever), and a playlist that names a stream on the network.
	ASSERT_EQ(0, link(fClip.c_str(), (fFolder + "/.hidden.mkv").c_str()));
	ASSERT_EQ(0, mkfifo((fFolder + "/live.ts").c_str(), 0600));
	LoopbackListener network;
	std::ofstream(fFolder + "/list.m3u8")
		<< "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://127.0.0.1:" << network.Port()
		<< "/clip.ts\n#EXT-X-ENDLIST\n";
	std::string config = fFolder + "/config";
	mkdir(config.c_str(), 0700);
	mkdir((config + "/vix2").c_str(), 0700);
	// Blanks around a line's parts and a list written with carriage
	// returns; a line without a URL is no stream.
	std::ofstream(config + "/vix2/streams")
		<< "# cameras\nGarden camera rtsp://127.0.0.1:1/garden\n\n"
		<< "# Old camera rtsp://127.0.0.1:1/old\n"
		<< "  Test card\tudp://127.0.0.1:5000  \r\nNo address here\r\n";
	setenv("VIX2_VIDEO_DIR", fFolder.c_str(), 1);
	setenv("XDG_CONFIG_HOME", config.c_str(), 1);
	SourceRecordingAddOn addOn;
	std::vector<std::string> names;
	int32 count = addOn.CountFlavors();
	for (int32 i = 0; i < count; i++) {
		const flavor_info* flavor = nullptr;
		ASSERT_EQ(B_OK, addOn.GetFlavorAt(i, &flavor));
		names.push_back(flavor->name);
		uint64 kinds = B_BUFFER_PRODUCER | B_CONTROLLABLE | B_PHYSICAL_INPUT;
		EXPECT_EQ(kinds, flavor->kinds & kinds);
		status_t status;
		EXPECT_EQ(nullptr, addOn.InstantiateNodeFor(flavor, nullptr, &status));
	}
	unsetenv("VIX2_VIDEO_DIR");
	unsetenv("XDG_CONFIG_HOME");
	EXPECT_EQ((std::vector<std::string> { "clip.mkv", "Garden camera", "Test card" }), names);
	EXPECT_FALSE(network.Reached()) << "the playlist was followed";
	EXPECT_EQ((std::vector<std::string> { "file:" + fFolder + "/clip.mkv",
				  "rtsp://127.0.0.1:1/garden", "udp://127.0.0.1:5000" }),
		addOn.sources);
}


// In a process of its own (as the test runner starts each test), before
// anything else has used the library: a file that does not open is passed
// over without a word from the library that read it.
TEST_F(VideoFileNodeTest, AFileThatChangesIsProbedAgain)
{
	std::string late = fFolder + "/late.mkv";
	std::ofstream(late) << "not yet a video\n";
	setenv("VIX2_VIDEO_DIR", fFolder.c_str(), 1);
	SourceRecordingAddOn addOn;
	EXPECT_EQ(1, addOn.CountFlavors());
	ASSERT_EQ(0, rename(fClip.c_str(), late.c_str()));
	EXPECT_EQ(1, addOn.CountFlavors());
	const flavor_info* flavor = nullptr;
	ASSERT_EQ(B_OK, addOn.GetFlavorAt(0, &flavor));
	EXPECT_STREQ("late.mkv", flavor->name);
	unsetenv("VIX2_VIDEO_DIR");
}


TEST(VideoFileAddOnTest, TheFoldersAreThoseTheSettingsAndTheDesktopName)
{
	char pattern[] = "/tmp/vix2-home-XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(pattern));
	std::string home = pattern;
	std::string config = home + "/config";
	mkdir(config.c_str(), 0700);
	mkdir((home + "/.config").c_str(), 0700);
	std::ofstream(config + "/user-dirs.dirs") << "XDG_VIDEOS_DIR=\"$HOME/Clips\"\n";
	std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_VIDEOS_DIR=\"Films\"\n";
	const char* savedHome = getenv("HOME");
	std::string restoreHome = savedHome != nullptr ? savedHome : "";
	setenv("HOME", home.c_str(), 1);
	struct Case {
		const char* videoDir;
		// Relative to the home folder unless it starts with a slash.
		const char* configHome;
		std::string videos;
		std::string streams;
	};
	const Case kCases[] = {
		{ "/srv/videos", "config", "/srv/videos", home + "/.config/vix2/streams" },
		{ nullptr, "/config", home + "/Clips", config + "/vix2/streams" },
		// A relative folder in the user's folders file is no folder.
		{ nullptr, nullptr, home + "/Videos", home + "/.config/vix2/streams" },
	};
	for (const Case& test : kCases) {
		SCOPED_TRACE(testing::Message() << (test.videoDir != nullptr ? test.videoDir : "-") << " "
										<< (test.configHome != nullptr ? test.configHome : "-"));
		if (test.videoDir != nullptr)
			setenv("VIX2_VIDEO_DIR", test.videoDir, 1);
		else
			unsetenv("VIX2_VIDEO_DIR");
		if (test.configHome == nullptr)
			unsetenv("XDG_CONFIG_HOME");
		else if (test.configHome[0] == '/')
			setenv("XDG_CONFIG_HOME", (home + test.configHome).c_str(), 1);
		else
			setenv("XDG_CONFIG_HOME", test.configHome, 1);
		EXPECT_EQ(test.videos, VideoFileAddOn::VideosFolder());
		EXPECT_EQ(test.streams, VideoFileAddOn::StreamsList());
	}
	unsetenv("VIX2_VIDEO_DIR");
	unsetenv("XDG_CONFIG_HOME");
	setenv("HOME", restoreHome.c_str(), 1);
	std::string command = "rm -rf '" + home + "'";
	system(command.c_str());
}


TEST(VideoFileAddOnTest, ListingAFileThatDoesNotOpenPrintsNothing)
{
	char pattern[] = "/tmp/vix2-videos-XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(pattern));
	std::string folder = pattern;
	// An MP4 file type box and nothing more: no movie in it.
	const char noMovie[] = "\0\0\0\x18"
						   "ftypisom\0\0\x02\0isomiso2";
	std::string broken = folder + "/broken.mp4";
	std::ofstream(broken, std::ios::binary).write(noMovie, sizeof(noMovie) - 1);
	setenv("VIX2_VIDEO_DIR", folder.c_str(), 1);
	setenv("XDG_CONFIG_HOME", folder.c_str(), 1);

	testing::internal::CaptureStderr();
	int32 count = VideoFileAddOn(0).CountFlavors();
	std::string errors = testing::internal::GetCapturedStderr();
	unsetenv("VIX2_VIDEO_DIR");
	unsetenv("XDG_CONFIG_HOME");
	unlink(broken.c_str());
	rmdir(folder.c_str());
	EXPECT_EQ(0, count);
	EXPECT_EQ("", errors);
}
