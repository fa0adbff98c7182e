#ifndef _RECORDED_FILE_H
#define _RECORDED_FILE_H

#include <string>
#include <vector>

#include <SupportDefs.h>

// A media file read back as a player reads it, with libavformat and
// libavcodec: its video streams, every packet of the first one as it is
// stored, and every picture that decodes from them.
struct RecordedFile {
	struct Packet {
		std::vector<uint8> data;
		// Shown at, in microseconds from the stream's start.
		int64 startTime = 0;
		bool keyFrame = false;
	};

	// The file opened and its streams were found.
	bool opened = false;
	int32 videoStreams = 0;
	int32 otherStreams = 0;
	// libavcodec's id of the codec, and the codec's name.
	int32 codecID = 0;
	std::string codecName;
	int32 width = 0;
	int32 height = 0;
	// What the file says of its length, 0 when it does not say.
	double duration = 0;
	std::vector<Packet> packets;
	// The reading ended in an error, not at the end of the file.
	bool readFailed = false;
	int32 decodedPictures = 0;
	int32 decodeErrors = 0;
	// The first and the last picture decoded, as B, G, R, A bytes, width * 4
	// a row.
	std::vector<uint8> firstPicture;
	std::vector<uint8> lastPicture;

	static RecordedFile Read(const std::string& path);

	// The spacing of the packets' start times, from the first to the last,
	// and the time between those two, in microseconds.
	double FrameRate() const;
	int64 Span() const;
	// The first packet that holds these bytes, or the number of packets.
	size_t IndexOf(const std::vector<uint8>& data) const;
};

#endif
