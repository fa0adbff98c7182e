#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PeerProcess.h"
#include "PngReader.h"
#include "VirtualDisplay.h"


namespace {

const char* const kIconName = "com.marrowdale.Vix2";
const int32 kSizes[] = { 16, 22, 24, 32, 48, 64, 128, 256 };


// A colour as it shows over any background: scaled by its opacity.
int32
Premultiplied(const uint8* pixel, int channel)
{
	return pixel[channel] * pixel[3] / 255;
}

}


// tools/render-icons made the PNGs from the SVG as it is now: a change to
// the picture that was not rendered again would install two icons.
TEST(IconTest, ThePngsAreTheScalablePictureRendered)
{
	std::string renderer = VirtualDisplay::FindProgram("rsvg-convert");
	if (renderer.empty())
		GTEST_SKIP() << "rsvg-convert is not installed (tools/install-deps installs it)";
	std::string folder = ICON_FOLDER;
	std::string svg = folder + "/scalable/apps/" + kIconName + ".svg";
	char scratch[] = "/tmp/vix2-icon-XXXXXX";
	ASSERT_NE(mkdtemp(scratch), nullptr);

	for (int32 size : kSizes) {
		SCOPED_TRACE(size);
		std::string side = std::to_string(size);
		std::string rendered = std::string(scratch) + "/" + side + ".png";
		PeerProcess::Result run = PeerProcess::Run(
			{ renderer, "--width", side, "--height", side, svg, "--output", rendered });
		ASSERT_EQ(run.exitCode, 0) << run.error;

		std::string committed = folder + "/" + side + "x" + side + "/apps/" + kIconName + ".png";
		std::vector<uint8> wanted;
		std::vector<uint8> found;
		int32 width = 0;
		int32 height = 0;
		ASSERT_TRUE(ReadPngWithAlpha(rendered, &wanted, &width, &height));
		ASSERT_TRUE(ReadPngWithAlpha(committed, &found, &width, &height)) << committed;
		ASSERT_EQ(width, size);
		ASSERT_EQ(height, size);
		ASSERT_EQ(found.size(), wanted.size());
		// Another version of the renderer may smooth edges a little otherwise.
		int32 worst = 0;
		for (size_t i = 0; i < found.size(); i += 4) {
			for (int channel = 0; channel < 4; channel++) {
				int32 a = channel == 3 ? found[i + 3] : Premultiplied(&found[i], channel);
				int32 b = channel == 3 ? wanted[i + 3] : Premultiplied(&wanted[i], channel);
				worst = std::max(worst, abs(a - b));
			}
		}
		EXPECT_LE(worst, 12) << committed << " differs from the SVG; run tools/render-icons";
		unlink(rendered.c_str());
	}
	rmdir(scratch);
}
