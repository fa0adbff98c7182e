#ifndef _VIDEO_FILE_ADD_ON_H
#define _VIDEO_FILE_ADD_ON_H

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <MediaAddOn.h>

// The installed producer of video files and network streams: one flavour
// for each file in the videos folder that opens with a video stream, named
// after the file, and one for each line "name URL" of the streams list in
// the settings folder. Both are looked at again each time the flavours are
// counted; a file is probed with a bound on time, a network stream only
// when it is played.
class VideoFileAddOn : public BMediaAddOn {
public:
	explicit VideoFileAddOn(image_id image);
	~VideoFileAddOn() override;

	int32 CountFlavors() override;
	status_t GetFlavorAt(int32 index, const flavor_info** outInfo) override;
	BMediaNode* InstantiateNodeFor(
		const flavor_info* info, BMessage* config, status_t* outError) override;

	// VIX2_VIDEO_DIR, else XDG_VIDEOS_DIR of the user's user-dirs.dirs,
	// else $HOME/Videos.
	static std::string VideosFolder();
	// $XDG_CONFIG_HOME/vix2/streams, else $HOME/.config/vix2/streams.
	static std::string StreamsList();

private:
	struct Flavor {
		std::string url;
		std::string name;
		flavor_info info;
	};

	void _Scan();
	void _Offer(const std::string& name, const std::string& url);

	std::mutex fLock;
	// Flavours are never removed, so that the records handed out stay.
	std::deque<Flavor> fFlavors;
	std::vector<Flavor*> fPresent;
	// Whether a file opened, by its path, change time and size: a file is
	// probed once, not at every listing.
	std::map<std::string, std::pair<std::pair<int64, int64>, bool>> fProbed;
	media_format fOutputFormat;
};

#endif
