#ifndef _VIDEO_FILE_ADD_ON_H
#define _VIDEO_FILE_ADD_ON_H

#include <map>
#include <string>

#include "ScanningAddOn.h"

// The installed producer of video files and network streams: one flavour
// for each file in the videos folder that opens with a video stream, named
// after the file, and one for each line "name URL" of the streams list in
// the settings folder. Both are looked at again each time the flavours are
// counted; a file is probed with a bound on time, a network stream only
// when it is played.
class VideoFileAddOn : public ScanningAddOn {
public:
	explicit VideoFileAddOn(image_id image);
	~VideoFileAddOn() override;

	// VIX2_VIDEO_DIR, else XDG_VIDEOS_DIR of the user's user-dirs.dirs,
	// else $HOME/Videos.
	static std::string VideosFolder();
	// $XDG_CONFIG_HOME/vix2/streams, else $HOME/.config/vix2/streams.
	static std::string StreamsList();

protected:
	void ScanFlavors() override;
	status_t MakeNodeFor(
		const flavor_info* flavor, const std::string& url, BMediaNode** outNode) override;

private:
	void _ScanFolder();
	void _ScanStreamsList();

	// Whether a file opened, by its path, change time and size: a file is
	// probed once, not at every listing.
	std::map<std::string, std::pair<std::pair<int64, int64>, bool>> fProbed;
};

#endif
