// Keeping what is seen: pictures saved and recordings made by the whole
// program, from the test pattern, a file and the simulated camera, read
// back as an image viewer and a player read them.

#include <dirent.h>
#include <linux/videodev2.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Alert.h>
#include <MediaAddOn.h>
#include <MediaRoster.h>
#include <Message.h>
#include <Messenger.h>
#include <ParameterWeb.h>
#include <View.h>
#include <Window.h>

#include "AlertView.h"
#include "CaptureDevice.h"
#include "CaptureNode.h"
#include "FileLocks.h"
#include "PngReader.h"
#include "RecordedFile.h"
#include "SentFrameCounter.h"
#include "ServerTesting.h"
#include "SimulatedCaptureDeviceIO.h"
#include "StreamingTest.h"
#include "TemporaryFolder.h"
#include "TestPatternPainter.h"
#include "VideoFileNode.h"
#include "VideoFrameTestKit.h"
#include "Vix2Window.h"
#include "WaitUntil.h"

using namespace ScenarioMedia;

namespace {

const char* const kCamera = SimulatedCaptureDeviceIO::kCardName;
const double kTestPatternRate = 29.97;
const char* const kQuadrantsFile = "quadrants.mkv";


// A picture as an image viewer reads it.
struct Picture {
	std::vector<uint8> rgb;
	int32 width = 0;
	int32 height = 0;

	rgb_color At(int32 x, int32 y) const
	{
		const uint8* pixel = &rgb[(size_t(y) * width + x) * 3];
		return rgb_color { pixel[0], pixel[1], pixel[2], 255 };
	}

	// The colour of the middle of each quadrant, as the index of the
	// nearest of `colours`.
	std::vector<int32> Quadrants(const rgb_color* colours) const
	{
		std::vector<int32> found;
		for (int32 quadrant = 0; quadrant < 4; quadrant++) {
			found.push_back(
				VideoFrameTestKit::NearestOf(At(width / 4 + (quadrant % 2) * width / 2,
												 height / 4 + (quadrant / 2) * height / 2),
					colours, 4));
		}
		return found;
	}
};


class KeepingTest : public StreamingTest {
protected:
	void SetUp() override
	{
		fPictures = fHome.Path() + "/Pictures";
		fVideos = fHome.Path() + "/Videos";
		_Set("HOME", fHome.Path().c_str());
		_Set("XDG_CONFIG_HOME", nullptr);
		_Set("VIX2_VIDEO_DIR", fVideos.c_str());
		StreamingTest::SetUp();
	}

	void TearDown() override
	{
		StreamingTest::TearDown();
		for (auto each = fSaved.rbegin(); each != fSaved.rend(); each++) {
			if (each->second.empty())
				unsetenv(each->first.c_str());
			else
				setenv(each->first.c_str(), each->second.c_str(), 1);
		}
	}

	// The simulated camera as the default input, from the media server's
	// start on.
	void UseSimulatedCamera() { _Set("VIX2_CAPTURE_DEVICES", "simulated"); }

	// The video window, as the program shows it, with a source streaming.
	BWindow* Start()
	{
		BWindow* video = StartStreaming();
		EXPECT_NE(video, nullptr);
		return video;
	}

	// The same for the simulated camera, whose picture stands still: the
	// default input connected to the window.
	BWindow* StartCamera()
	{
		UseSimulatedCamera();
		StartProgram();
		if (WaitForSelection() == nullptr)
			return nullptr;
		ServerTesting::Type("\n");
		BWindow* video = WaitForVideo();
		EXPECT_NE(LiveNode(kCamera), media_node::null) << "the camera is the default input";
		ExpectConnectedAt(kCamera, 640, 480);
		return video;
	}

	// The installed source of that name is chosen, as the source window's
	// OK does, and shown.
	void ChooseSource(const char* name)
	{
		dormant_node_info info;
		ASSERT_TRUE(FindDormant(name, &info)) << name;
		BMessage choose('hoge');
		choose.AddData("dormant_node_info", B_RAW_TYPE, &info, sizeof(info));
		PostToApplication(&choose);
		WaitUntil([&] { return LiveNode(name) != media_node::null; });
		ExpectConnectedAt(name, 640, 480);
	}

	// Asks as the menu's items do: the message to the video window.
	void Ask(BWindow* video, uint32 what) { ASSERT_EQ(BMessenger(video).SendMessage(what), B_OK); }

	std::vector<std::string> FilesIn(const std::string& folder, const char* extension)
	{
		std::vector<std::string> files;
		DIR* directory = opendir(folder.c_str());
		while (dirent* entry = directory != nullptr ? readdir(directory) : nullptr) {
			std::string name = entry->d_name;
			if (name.size() > strlen(extension)
				&& name.compare(name.size() - strlen(extension), std::string::npos, extension)
					== 0) {
				files.push_back(folder + "/" + name);
			}
		}
		if (directory != nullptr)
			closedir(directory);
		std::sort(files.begin(), files.end());
		return files;
	}

	// The next picture saved, once a viewer can read it whole.
	Picture WaitForPicture(size_t count = 1)
	{
		Picture picture;
		WaitUntil([&] {
			std::vector<std::string> files = FilesIn(fPictures, ".png");
			return files.size() >= count
				&& ReadPng(files[count - 1], &picture.rgb, &picture.width, &picture.height);
		});
		return picture;
	}

	// The recording, once its file is written and let go.
	RecordedFile WaitForRecording(size_t count = 1)
	{
		std::string path;
		WaitUntil([&] {
			std::vector<std::string> files = FilesIn(fVideos, ".mkv");
			if (files.size() < count)
				return false;
			path = files[count - 1];
			return !BPrivate::IsLockedFile(path.c_str());
		});
		fRecordingPath = path;
		return RecordedFile::Read(path);
	}

	// Whether the installed producers offer a source of that name.
	bool Offered(const std::string& name)
	{
		dormant_node_info info;
		return FindDormant(name.c_str(), &info);
	}

	// One of a node's discrete controls, in its web, which the caller
	// deletes; null when it has none of that id.
	BDiscreteParameter* ControlOf(const media_node& node, int32 id, BParameterWeb** outWeb)
	{
		*outWeb = nullptr;
		if (BMediaRoster::CurrentRoster()->GetParameterWebFor(node, outWeb) != B_OK)
			return nullptr;
		for (int32 i = 0; i < (*outWeb)->CountParameters(); i++) {
			if ((*outWeb)->ParameterAt(i)->ID() == id)
				return dynamic_cast<BDiscreteParameter*>((*outWeb)->ParameterAt(i));
		}
		return nullptr;
	}

	// Sets one of a node's discrete controls, as its controls window does.
	void SetControl(const media_node& node, int32 id, int32 value)
	{
		BParameterWeb* web = nullptr;
		BDiscreteParameter* parameter = ControlOf(node, id, &web);
		std::unique_ptr<BParameterWeb> deleter(web);
		ASSERT_NE(parameter, nullptr);
		ASSERT_EQ(parameter->SetValue(&value, sizeof(value), 0), B_OK);
	}

	// Chooses the item of that name of one of the camera's discrete
	// controls, as its controls window does.
	void ChooseOfCamera(const media_node& camera, int32 id, const char* itemName)
	{
		BParameterWeb* web = nullptr;
		BDiscreteParameter* parameter = ControlOf(camera, id, &web);
		std::unique_ptr<BParameterWeb> deleter(web);
		ASSERT_NE(parameter, nullptr);
		int32 value = -1;
		for (int32 i = 0; i < parameter->CountItems(); i++) {
			if (strcmp(parameter->ItemNameAt(i), itemName) == 0)
				value = parameter->ItemValueAt(i);
		}
		ASSERT_GE(value, 0) << itemName;
		ASSERT_EQ(parameter->SetValue(&value, sizeof(value), 0), B_OK);
	}

	// The video window, with a 320x240 file of four coloured quadrants in
	// the videos folder chosen as its source.
	void StartWithQuadrants(BWindow** outVideo)
	{
		ASSERT_EQ(mkdir(fVideos.c_str(), 0700), 0);
		ASSERT_EQ(VideoFrameTestKit::WriteClip(
					  (fVideos + "/" + kQuadrantsFile).c_str(), "matroska", 320, 240, 25, 250),
			B_OK);
		*outVideo = Start();
		ASSERT_NE(*outVideo, nullptr);
		ChooseSource(kQuadrantsFile);
	}

	// A shown alert's text, without its blanks (which its lines break at).
	std::string AlertText()
	{
		BWindow* alert = fProgram->WaitForWindow("");
		if (alert == nullptr || !alert->Lock())
			return "";
		std::string text;
		for (int32 i = 0; i < alert->CountChildren(); i++) {
			if (auto* view = dynamic_cast<BPrivate::AlertView*>(alert->ChildAt(i))) {
				for (const std::string& line : view->Lines())
					text += line;
			}
		}
		alert->Unlock();
		return WithoutBlanks(text);
	}

	static std::string WithoutBlanks(std::string text)
	{
		text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
		return text;
	}

	TemporaryFolder fHome;
	std::string fPictures;
	std::string fVideos;
	std::string fRecordingPath;

private:
	void _Set(const char* name, const char* value)
	{
		const char* before = getenv(name);
		fSaved.emplace_back(name, before != nullptr ? before : "");
		if (value == nullptr)
			unsetenv(name);
		else
			setenv(name, value, 1);
	}

	std::vector<std::pair<std::string, std::string>> fSaved;
};


// The test pattern's frame that `picture` is, or -1.
int32
TestPatternFrameOf(const Picture& picture)
{
	if (picture.width != 640 || picture.height != 480)
		return -1;
	TestPatternPainter painter;
	painter.SetShowsCounter(true);
	std::vector<uint8> frame(640 * 480 * 4);
	std::vector<uint8> rgb(640 * 3);
	for (uint32 number = 0; number < 20000; number++) {
		painter.Paint(frame.data(), frame.size(), 640, 480, 640 * 4, B_RGB32, nullptr, number);
		bool same = true;
		for (int32 y = 0; y < 480 && same; y++) {
			for (int32 x = 0; x < 640; x++) {
				const uint8* pixel = &frame[(size_t(y) * 640 + x) * 4];
				const uint8* saved = &picture.rgb[(size_t(y) * 640 + x) * 3];
				if (pixel[2] != saved[0] || pixel[1] != saved[1] || pixel[0] != saved[2]) {
					same = false;
					break;
				}
			}
		}
		if (same)
			return int32(number);
	}
	return -1;
}

} // namespace


TEST_F(KeepingTest, APictureOfTheTestPatternIsItsWholeFrameWhateverCoversTheWindow)
{
	BWindow* video = Start();
	ASSERT_NE(video, nullptr);
	// The shortcut, as a user types it.
	ServerTesting::Type("s", B_COMMAND_KEY);
	Picture first = WaitForPicture();
	EXPECT_GE(TestPatternFrameOf(first), 0) << "a frame of the test pattern, exactly";

	// Most of the window covered: the picture is still whole, at the
	// source's size, not the window's.
	ASSERT_TRUE(video->Lock());
	BRect frame = video->Frame();
	video->Unlock();
	BWindow* cover
		= new BWindow(BRect(frame.left + 40, frame.top + 30, frame.right + 60, frame.bottom + 40),
			"Cover", B_TITLED_WINDOW, 0);
	cover->AddChild(new BView(cover->Bounds(), "", B_FOLLOW_ALL, B_WILL_DRAW));
	cover->Show();
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	Ask(video, 'psav');
	Picture covered = WaitForPicture(2);
	EXPECT_EQ(covered.width, 640);
	EXPECT_EQ(covered.height, 480);
	EXPECT_GE(TestPatternFrameOf(covered), 0);
	ASSERT_TRUE(cover->Lock());
	cover->Quit();

	std::vector<std::string> files = FilesIn(fPictures, ".png");
	ASSERT_EQ(files.size(), 2u);
	EXPECT_NE(files[0].find("/Test Pattern 2"), std::string::npos) << files[0];
	ExpectQuitAndNothingLeft();
}


TEST_F(KeepingTest, APictureOfAFileIsItsWholeFrameAtItsOwnSize)
{
	BWindow* video = nullptr;
	ASSERT_NO_FATAL_FAILURE(StartWithQuadrants(&video));

	Ask(video, 'psav');
	Picture picture = WaitForPicture();
	EXPECT_EQ(picture.width, 320) << "the file's size, not the window's";
	EXPECT_EQ(picture.height, 240);
	EXPECT_EQ(
		picture.Quadrants(VideoFrameTestKit::kQuadrants), (std::vector<int32> { 0, 1, 2, 3 }));
	EXPECT_NE(FilesIn(fPictures, ".png")[0].find("/quadrants.mkv 2"), std::string::npos);
	ExpectQuitAndNothingLeft();
}


TEST_F(KeepingTest, APausedFileIsSavedAsItStands)
{
	BWindow* video = nullptr;
	ASSERT_NO_FATAL_FAILURE(StartWithQuadrants(&video));
	// A picture while it plays: frames have come.
	Ask(video, 'psav');
	WaitForPicture(1);
	SetControl(LiveNode(kQuadrantsFile), VideoFileNode::kPauseParameter, 1);
	snooze(200000);

	// Paused, the file sends no frame; each picture asked for is the one
	// that stands in the window.
	for (size_t count = 2; count <= 3; count++) {
		Ask(video, 'psav');
		Picture picture = WaitForPicture(count);
		EXPECT_EQ(picture.width, 320);
		EXPECT_EQ(
			picture.Quadrants(VideoFrameTestKit::kQuadrants), (std::vector<int32> { 0, 1, 2, 3 }));
	}
	ExpectQuitAndNothingLeft();
}


TEST_F(KeepingTest, APictureOfTheCameraIsItsWholeFrame)
{
	BWindow* video = StartCamera();
	ASSERT_NE(video, nullptr);

	ServerTesting::Type("s", B_COMMAND_KEY);
	Picture picture = WaitForPicture();
	SimulatedCaptureDeviceIO device;
	CaptureDevice reference(device);
	ASSERT_EQ(reference.Open(SimulatedCaptureDeviceIO::kCapturePath), B_OK);
	CaptureMode mode;
	ASSERT_EQ(reference.CurrentMode(&mode), B_OK);
	EXPECT_EQ(uint32(picture.width), mode.size.width) << "the camera's size";
	EXPECT_EQ(uint32(picture.height), mode.size.height);
	EXPECT_EQ(picture.Quadrants(SimulatedCaptureDeviceIO::kQuadrants),
		(std::vector<int32> { 0, 1, 2, 3 }));
	ExpectQuitAndNothingLeft();
}


TEST_F(KeepingTest, ARecordingOfTheTestPatternIsEncodedAtItsSizeRateAndLength)
{
	BWindow* video = Start();
	ASSERT_NE(video, nullptr);
	ServerTesting::Type("r", B_COMMAND_KEY);
	std::string path;
	WaitUntil([&] {
		std::vector<std::string> files = FilesIn(fVideos, ".mkv");
		return !files.empty() && BPrivate::IsLockedFile(files[0].c_str());
	});
	path = FilesIn(fVideos, ".mkv")[0];
	std::string name = path.substr(path.rfind('/') + 1);
	EXPECT_EQ(name.find("Test Pattern 2"), 0u) << name;
	bigtime_t started = system_time();
	// The window is resized and switched to full screen and back meanwhile:
	// each makes the screen's connection again, and the recording goes on.
	BMessage smaller('size');
	smaller.AddFloat("width", 319);
	smaller.AddFloat("height", 239);
	snooze(400000);
	ASSERT_EQ(BMessenger(video).SendMessage(&smaller), B_OK);
	snooze(400000);
	ASSERT_EQ(BMessenger(video).SendMessage(B_ZOOM), B_OK);
	snooze(400000);
	ASSERT_EQ(BMessenger(video).SendMessage(B_ZOOM), B_OK);
	snooze(800000);
	// Frames in it by now, that a player would show.
	EXPECT_FALSE(Offered(name)) << "a recording under way is no source";
	ServerTesting::Type("r", B_COMMAND_KEY);
	bigtime_t recorded = system_time() - started;

	RecordedFile file = WaitForRecording();
	ASSERT_TRUE(file.opened);
	EXPECT_TRUE(Offered(name)) << "once it is finished, it is";
	EXPECT_EQ(file.videoStreams, 1);
	EXPECT_EQ(file.otherStreams, 0);
	EXPECT_EQ(file.codecName, "h264");
	EXPECT_EQ(file.width, 640);
	EXPECT_EQ(file.height, 480);
	EXPECT_FALSE(file.readFailed);
	EXPECT_EQ(file.decodeErrors, 0);
	EXPECT_EQ(file.decodedPictures, int32(file.packets.size()));
	const double period = 1 / kTestPatternRate;
	// Its frames at the source's rate, each in its time (a busy machine may
	// make the source itself skip one or two), and as long as they are.
	EXPECT_NEAR(file.FrameRate(), kTestPatternRate, kTestPatternRate * 0.02);
	EXPECT_NEAR(file.duration, file.Span() / 1e6 + period, period / 2);
	EXPECT_GE(file.packets.size(), 0.95 * file.Span() / 1e6 / period);
	// No longer than the time between the two presses and the frame that
	// the first fell within; as much shorter as the presses took to arrive.
	EXPECT_LE(file.duration, recorded / 1e6 + period);
	EXPECT_GE(file.duration, recorded / 1e6 / 2);

	// Its first frame is the test pattern's, as it was painted.
	Picture first;
	first.width = file.width;
	first.height = file.height;
	for (size_t i = 0; i < file.firstPicture.size(); i += 4) {
		first.rgb.push_back(file.firstPicture[i + 2]);
		first.rgb.push_back(file.firstPicture[i + 1]);
		first.rgb.push_back(file.firstPicture[i]);
	}
	rgb_color bar = first.At(320, 100);
	EXPECT_NEAR(bar.red, 0, 24) << "the green bar, though encoded";
	EXPECT_NEAR(bar.green, 192, 24);
	ExpectQuitAndNothingLeft();
}


TEST_F(KeepingTest, ACameraInMotionJPEGIsRecordedAsItCame)
{
	BWindow* video = StartCamera();
	ASSERT_NE(video, nullptr);
	media_node camera = LiveNode(kCamera);
	// Its controls switch it to Motion-JPEG, at a size the simulated camera
	// makes in time in every build.
	ChooseOfCamera(camera, CaptureNode::kFormatParameter, "Motion-JPEG");
	ChooseOfCamera(camera, CaptureNode::kSizeParameter, "320x240");
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	media_output stream;
	WaitUntil([&] {
		int32 count = 0;
		roster->GetFreeOutputsFor(camera, &stream, 1, &count, B_MEDIA_ENCODED_VIDEO);
		return count == 1 && stream.format.Width() == 320;
	});

	ServerTesting::Type("r", B_COMMAND_KEY);
	snooze(1500000);
	ServerTesting::Type("r", B_COMMAND_KEY);
	RecordedFile file = WaitForRecording();
	ASSERT_TRUE(file.opened);
	EXPECT_EQ(file.videoStreams, 1);
	EXPECT_EQ(file.codecName, "mjpeg") << "kept as it came, not encoded again";

	// The device's own picture, byte for byte, in every packet.
	SimulatedCaptureDeviceIO device;
	CaptureDevice reference(device);
	ASSERT_EQ(reference.Open(SimulatedCaptureDeviceIO::kCapturePath), B_OK);
	CaptureMode mode;
	ASSERT_EQ(reference.CurrentMode(&mode), B_OK);
	mode.pixelFormat = V4L2_PIX_FMT_MJPEG;
	mode.size = { uint32(file.width), uint32(file.height) };
	ASSERT_EQ(reference.SetMode(mode, &mode), B_OK);
	ASSERT_EQ(reference.StartStreaming(2), B_OK);
	ASSERT_TRUE(device.DeliverFrame());
	CaptureFrame frame;
	ASSERT_EQ(reference.DequeueNewest(&frame), B_OK);
	std::vector<uint8> jpegBytes(frame.data, frame.data + frame.bytesUsed);
	ASSERT_GE(file.packets.size(), 10u);
	for (const RecordedFile::Packet& packet : file.packets) {
		ASSERT_EQ(packet.data, jpegBytes);
		EXPECT_TRUE(packet.keyFrame);
	}
	EXPECT_EQ(file.decodeErrors, 0);
	double rate = mode.interval.Rate();
	EXPECT_NEAR(file.FrameRate(), rate, rate * 0.1) << "the camera's rate";
	EXPECT_NEAR(file.duration, file.packets.size() / rate, 1 / rate);
	ExpectQuitAndNothingLeft();
}


TEST_F(KeepingTest, AnH264FileIsRecordedAsItCame)
{
	ASSERT_EQ(mkdir(fVideos.c_str(), 0700), 0);
	VideoFrameTestKit::ClipSpec clip;
	clip.container = "mp4";
	clip.codec = AV_CODEC_ID_H264;
	clip.width = 320;
	clip.height = 240;
	clip.rate = 25;
	clip.frames = 500;
	clip.moving = true;
	std::string path = fVideos + "/clip.mp4";
	ASSERT_EQ(VideoFrameTestKit::WriteClip(path.c_str(), clip), B_OK);
	RecordedFile source = RecordedFile::Read(path);
	ASSERT_EQ(source.codecName, "h264");

	BWindow* video = Start();
	ASSERT_NE(video, nullptr);
	ChooseSource("clip.mp4");

	ServerTesting::Type("r", B_COMMAND_KEY);
	snooze(2000000);
	ServerTesting::Type("r", B_COMMAND_KEY);
	RecordedFile recorded = WaitForRecording();
	ASSERT_TRUE(recorded.opened);
	EXPECT_EQ(recorded.codecName, "h264") << "kept as it came, not encoded again";
	EXPECT_EQ(recorded.width, 320);
	ASSERT_GE(recorded.packets.size(), 25u);
	EXPECT_TRUE(recorded.packets.front().keyFrame) << "from a picture that decodes by itself";
	// The file's own packets, byte for byte, one after another.
	size_t first = source.IndexOf(recorded.packets.front().data);
	ASSERT_LT(first, source.packets.size());
	for (size_t i = 0; i < recorded.packets.size(); i++) {
		ASSERT_LT(first + i, source.packets.size());
		ASSERT_EQ(recorded.packets[i].data, source.packets[first + i].data) << "packet " << i;
	}
	EXPECT_EQ(recorded.decodeErrors, 0);
	EXPECT_EQ(recorded.decodedPictures, int32(recorded.packets.size()));
	EXPECT_NEAR(recorded.FrameRate(), 25, 1);
	ExpectQuitAndNothingLeft();
}


TEST_F(KeepingTest, ARecordingEndsProperlyWithItsSourceAndWithTheProgram)
{
	BWindow* video = Start();
	ASSERT_NE(video, nullptr);

	// Another source is chosen: the recording of the first ends whole.
	ServerTesting::Type("r", B_COMMAND_KEY);
	snooze(1000000);
	ChooseSource(kOtherProducer);
	RecordedFile switched = WaitForRecording(1);
	// Recorded for a second from the press; a busy machine takes the press
	// late.
	EXPECT_GT(switched.duration, 0.5) << "its length written at its end";
	EXPECT_GE(switched.packets.size(), 20u);
	EXPECT_FALSE(switched.readFailed);
	EXPECT_EQ(switched.decodeErrors, 0);
	EXPECT_EQ(switched.decodedPictures, int32(switched.packets.size()));

	// The program quits while the other is recorded: it too ends whole.
	ExpectLivePicture(video);
	ServerTesting::Type("r", B_COMMAND_KEY);
	WaitUntil([&] { return FilesIn(fVideos, ".mkv").size() == 2; });
	snooze(1000000);
	ExpectQuitAndNothingLeft();
	std::vector<std::string> files = FilesIn(fVideos, ".mkv");
	ASSERT_EQ(files.size(), 2u);
	std::string second = files[0].find(kOtherProducer) != std::string::npos ? files[0] : files[1];
	EXPECT_NE(second.find(kOtherProducer), std::string::npos);
	RecordedFile quit = RecordedFile::Read(second);
	ASSERT_TRUE(quit.opened);
	EXPECT_GT(quit.duration, 0.5);
	EXPECT_FALSE(quit.readFailed);
	EXPECT_EQ(quit.decodeErrors, 0);
	EXPECT_EQ(quit.decodedPictures, int32(quit.packets.size()));
}


TEST_F(KeepingTest, AFailedWriteEndsTheRecordingWithAnAlertAndWhatWasWrittenPlays)
{
	BWindow* video = Start();
	ASSERT_NE(video, nullptr);
	ServerTesting::Type("r", B_COMMAND_KEY);
	// Once the recording has written a stretch of frames (and every buffer
	// it needs is made: areas are files the limit counts too), no file of
	// this process may grow by more than a little: the next stretch fails.
	std::string path;
	struct stat written = {};
	WaitUntil([&] {
		std::vector<std::string> files = FilesIn(fVideos, ".mkv");
		return !files.empty() && stat((path = files[0]).c_str(), &written) == 0
			&& written.st_size > 4096;
	});
	struct rlimit before;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
	struct rlimit limit = before;
	limit.rlim_cur = written.st_size + 16 * 1024;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
	WaitUntil([&] { return !BPrivate::IsLockedFile(path.c_str()); });
	setrlimit(RLIMIT_FSIZE, &before);
	std::string text = AlertText();
	EXPECT_NE(text.find(WithoutBlanks("The recording stopped: File too large.")), std::string::npos)
		<< text;

	RecordedFile file = WaitForRecording();
	EXPECT_NE(text.find(WithoutBlanks(fRecordingPath)), std::string::npos)
		<< "the alert names the file";
	ASSERT_TRUE(file.opened);
	EXPECT_FALSE(file.readFailed) << "it ends where a whole stretch of frames ends";
	EXPECT_EQ(file.decodeErrors, 0);
	EXPECT_GE(file.decodedPictures, 10) << "at least the stretch written before";
	EXPECT_EQ(file.decodedPictures, int32(file.packets.size()));
	struct stat kept;
	ASSERT_EQ(stat(path.c_str(), &kept), 0);
	EXPECT_GE(kept.st_size, written.st_size) << "what was written whole is kept";
	EXPECT_LE(kept.st_size, off_t(limit.rlim_cur));
	// The menu offers a new recording, once the window is told (the alert
	// may show first).
	WaitUntil([&] {
		bool recording = true;
		if (video->Lock()) {
			recording = dynamic_cast<Vix2Window*>(video)->IsRecording();
			video->Unlock();
		}
		return !recording;
	});
}


TEST_F(KeepingTest, RecordingDropsNoFrameOfTheScreen)
{
	BWindow* video = Start();
	ASSERT_NE(video, nullptr);
	SentFrameCounter counter(ServerTesting::FrameBuffer());
	// The frames a second that reach the screen over a span, measured by
	// the clock, which a busy machine may overshoot.
	auto rateOver = [&](bigtime_t span) {
		int32 before = counter.Count();
		bigtime_t started = system_time();
		snooze(span);
		return (counter.Count() - before) * 1e6 / (system_time() - started);
	};
	// A busy machine takes frames from a span here and there; a recording
	// that costs the screen frames takes them from every span it runs in.
	// Each round measures a span without a recording, then one with.
	const bigtime_t kSpan = 2000000;
	const double kOneFrameInASpan = 1e6 / kSpan;
	std::vector<std::string> rounds;
	bool kept = false;
	for (size_t round = 1; round <= 3 && !kept; round++) {
		double without = rateOver(kSpan);
		ServerTesting::Type("r", B_COMMAND_KEY);
		WaitUntil([&] { return FilesIn(fVideos, ".mkv").size() == round; });
		double with = rateOver(kSpan);
		ServerTesting::Type("r", B_COMMAND_KEY);
		RecordedFile file = WaitForRecording(round);
		EXPECT_GE(without, kTestPatternRate * 0.9) << "the screen has the source's rate";
		// And the recording has its frames at the source's rate.
		EXPECT_GE(file.packets.size(), size_t(kSpan / 1e6 * kTestPatternRate / 2));
		EXPECT_NEAR(file.FrameRate(), kTestPatternRate, 0.5);
		kept = with >= without - kOneFrameInASpan;
		rounds.push_back(std::to_string(without) + " without, " + std::to_string(with) + " with");
	}
	std::string measured;
	for (const std::string& round : rounds)
		measured += "\n" + round;
	EXPECT_TRUE(kept) << "frames a second reaching the screen:" << measured;
	ExpectQuitAndNothingLeft();
}
