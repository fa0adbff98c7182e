// Sources that fail when they are chosen, first or later: a stream whose
// address refuses the connection, one that never sends, a file whose video
// never decodes. The user is told which and why, and chooses another
// source or quits; the program never runs on without a window, and nothing
// of the failed source is left behind.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Alert.h>
#include <Button.h>
#include <MediaAddOn.h>
#include <MenuField.h>
#include <Message.h>

#include "ProgramFixture.h"
#include "StreamingTest.h"
#include "VideoFrameTestKit.h"

using namespace ScenarioMedia;

namespace {

const char* const kRefused = "Refused stream";
const char* const kSilent = "Silent stream";
const char* const kBroken = "broken.mkv";

struct FailingSource {
	const char* name;
	const char* text;
};

const FailingSource kFailingSources[] = {
	{ kRefused, "Refused stream could not be opened: Connection refused." },
	{ kSilent, "Silent stream could not be opened: No data arrived." },
	{ kBroken, "broken.mkv could not be opened: Its video does not decode." },
};


// A port of the loopback address that nothing listens on: taken from the
// system and given back.
int
ClosedPort(int type)
{
	int socket = ::socket(AF_INET, type, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	int port = -1;
	if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
		&& getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
		port = ntohs(address.sin_port);
	}
	close(socket);
	return port;
}


class SourceFailureTest : public StreamingTest {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vix2-failing-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		std::string videos = fFolder + "/videos";
		std::string config = fFolder + "/config";
		ASSERT_EQ(mkdir(videos.c_str(), 0700), 0);
		ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
		ASSERT_EQ(mkdir((config + "/vix2").c_str(), 0700), 0);
		std::ofstream(config + "/vix2/streams")
			<< kRefused << " http://viewer:secret@127.0.0.1:" << ClosedPort(SOCK_STREAM)
			<< "/live.ts\n"
			<< kSilent << " udp://127.0.0.1:" << ClosedPort(SOCK_DGRAM) << "\n";
		_WriteBrokenClip(videos + "/" + kBroken);
		_Set("VIX2_VIDEO_DIR", videos.c_str());
		_Set("XDG_CONFIG_HOME", config.c_str());
		StreamingTest::SetUp();
	}

	void TearDown() override
	{
		StreamingTest::TearDown();
		for (const auto& [name, value] : fSaved) {
			if (value.empty())
				unsetenv(name.c_str());
			else
				setenv(name.c_str(), value.c_str(), 1);
		}
		system(("rm -rf '" + fFolder + "'").c_str());
	}

	// A real clip with the picture data of every frame garbled: it opens with
	// its size and codec, and no frame of it decodes.
	void _WriteBrokenClip(const std::string& path)
	{
		ASSERT_EQ(VideoFrameTestKit::WriteClip(path.c_str(), "matroska", 64, 48, 10, 10), B_OK);
		std::ifstream in(path, std::ios::binary);
		std::vector<uint8> bytes((std::istreambuf_iterator<char>(in)), {});
		const uint8 cluster[] = { 0x1f, 0x43, 0xb6, 0x75 };
		size_t at = std::search(bytes.begin(), bytes.end(), cluster, cluster + 4) - bytes.begin();
		ASSERT_LT(at, bytes.size());
		// Each block (0xa3, a size of one or two bytes) keeps its track,
		// time and flags; what follows is the frame.
		int32 garbled = 0;
		srand(7);
		while ((at = std::find(bytes.begin() + at, bytes.end(), 0xa3) - bytes.begin())
			< bytes.size() - 3) {
			size_t size = bytes[at + 1] & 0x7f;
			size_t header = 2;
			if ((bytes[at + 1] & 0x80) == 0) {
				size = ((bytes[at + 1] & 0x3f) << 8) | bytes[at + 2];
				header = 3;
			}
			for (size_t i = at + header + 4; i < std::min(at + header + size, bytes.size()); i++)
				bytes[i] = uint8(rand());
			garbled++;
			at += header + size;
		}
		ASSERT_GT(garbled, 0);
		std::ofstream(path, std::ios::binary | std::ios::trunc)
			.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
	}

	void _Set(const char* name, const char* value)
	{
		const char* old = getenv(name);
		fSaved.emplace_back(name, old != nullptr ? old : "");
		setenv(name, value, 1);
	}

	// The alert about the failure, its text and its two buttons.
	BAlert* ExpectFailureAlert(const char* text)
	{
		BAlert* alert = dynamic_cast<BAlert*>(fProgram->WaitForWindow(""));
		EXPECT_NE(alert, nullptr);
		if (alert == nullptr || !alert->Lock())
			return nullptr;
		EXPECT_EQ(AlertText(alert), text);
		EXPECT_STREQ(alert->ButtonAt(0)->Label(), "Quit");
		EXPECT_STREQ(alert->ButtonAt(1)->Label(), "Choose Another Source");
		EXPECT_EQ(alert->ButtonAt(2), nullptr);
		alert->Unlock();
		return alert;
	}

	void Press(BAlert* alert, int32 index)
	{
		ASSERT_TRUE(alert->Lock());
		BButton* button = alert->ButtonAt(index);
		thread_id thread = alert->Thread();
		alert->Unlock();
		PressButton(alert, button);
		ProgramRun::WaitForWindowToGo(thread);
	}

	// Chooses the named source in the selection window and confirms it.
	void ChooseInSelection(const char* name)
	{
		BWindow* window = WaitForSelection();
		ASSERT_NE(window, nullptr);
		ASSERT_TRUE(window->Lock());
		BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("Input"));
		BButton* ok = dynamic_cast<BButton*>(window->FindView("OK"));
		window->Unlock();
		ChooseFromMenuField(window, field, name);
		PressButton(window, ok);
		ProgramRun::WaitForWindowToGo(fSelectionThread);
		fSelectionThread = -1;
	}

	void ExpectNoNodeOf(const char* name) { EXPECT_EQ(LiveNode(name), media_node::null) << name; }

	std::string fFolder;
	std::vector<std::pair<std::string, std::string>> fSaved;
};

} // namespace


TEST_F(SourceFailureTest, AFirstSourceThatFailsIsToldAndAnotherCanBeChosen)
{
	for (const FailingSource& source : kFailingSources) {
		SCOPED_TRACE(source.name);
		StartProgram();
		ChooseInSelection(source.name);
		BAlert* alert = ExpectFailureAlert(source.text);
		ASSERT_NE(alert, nullptr);
		ExpectNoNodeOf(source.name);
		EXPECT_EQ(LiveNode("Vix2Consumer"), media_node::null) << "no window yet";

		// Another source: the selection window comes back, and the next
		// choice shows.
		Press(alert, 1);
		ChooseInSelection(kOtherProducer);
		BWindow* video = fProgram->WaitForWindow("Vix2");
		ASSERT_NE(video, nullptr);
		ExpectConnectedAt(kOtherProducer, 640, 480);
		ExpectLivePicture(video);
		EXPECT_EQ(CloseVideoWindow(video), 0);
		fProgram.reset();
	}
	ExpectNothingLeft();
}


TEST_F(SourceFailureTest, QuitFromTheAlertEndsWithZeroAndLeavesNothing)
{
	StartProgram();
	testing::internal::CaptureStderr();
	ChooseInSelection(kRefused);
	BAlert* alert = ExpectFailureAlert(kFailingSources[0].text);
	std::string told = testing::internal::GetCapturedStderr();
	EXPECT_NE(told.find("could not be opened"), std::string::npos) << told;
	EXPECT_NE(told.find("http://viewer:***@127.0.0.1:"), std::string::npos) << told;
	EXPECT_EQ(told.find("secret"), std::string::npos) << "the address's password is never told";
	ASSERT_NE(alert, nullptr);
	Press(alert, 0);
	EXPECT_EQ(fProgram->Wait(), 0);
	ExpectNothingLeft();
}


TEST_F(SourceFailureTest, ALaterSourceThatFailsKeepsTheWindowAndWhatItShows)
{
	BWindow* video = StartStreaming();
	ASSERT_NE(video, nullptr);
	media_node input = LiveNode(kDefaultInput);
	for (const FailingSource& source : kFailingSources) {
		SCOPED_TRACE(source.name);
		dormant_node_info info;
		ASSERT_TRUE(FindDormant(source.name, &info));
		BMessage chosen('hoge');
		chosen.AddData("dormant_node_info", B_RAW_TYPE, &info, sizeof(info));
		PostToApplication(&chosen);
		BAlert* alert = ExpectFailureAlert(source.text);
		ASSERT_NE(alert, nullptr);
		ExpectNoNodeOf(source.name);
		// The source shown before goes on in the same window.
		EXPECT_EQ(fProgram->FindWindow("Vix2"), video);
		ExpectConnectedAt(input, 640, 480);
		ExpectLivePicture(video);

		// Choosing again and thinking better of it keeps it, too.
		Press(alert, 1);
		BWindow* selection = WaitForSelection();
		ASSERT_NE(selection, nullptr);
		ASSERT_TRUE(selection->Lock());
		BButton* cancel = dynamic_cast<BButton*>(selection->FindView("Cancel"));
		selection->Unlock();
		PressButton(selection, cancel);
		ProgramRun::WaitForWindowToGo(fSelectionThread);
		fSelectionThread = -1;
		EXPECT_FALSE(fProgram->HasEnded());
		ExpectLivePicture(video);
	}

	// The last one is replaced by one that works.
	dormant_node_info info;
	ASSERT_TRUE(FindDormant(kBroken, &info));
	BMessage chosen('hoge');
	chosen.AddData("dormant_node_info", B_RAW_TYPE, &info, sizeof(info));
	PostToApplication(&chosen);
	Press(ExpectFailureAlert(kFailingSources[2].text), 1);
	ChooseInSelection(kOtherProducer);
	ExpectConnectedAt(kOtherProducer, 640, 480);
	EXPECT_EQ(fProgram->FindWindow("Vix2"), video);
	ExpectLivePicture(video);
	ExpectQuitAndNothingLeft();
}
