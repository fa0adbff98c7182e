#ifndef _PICTURE_FILTER_H
#define _PICTURE_FILTER_H

#include <deque>
#include <string>

#include <SupportDefs.h>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;

// Turns decoded frames into the pictures a producer shows: upright, as the
// display matrix says and as FFmpeg's own players apply it, and
// deinterlaced where the choice and the source say so, with libavfilter's
// bwdif, a picture for every field. A frame that needs neither passes
// through as it is, without a copy; deinterlacing holds a frame back until
// the next one comes (or Flush()). One filter belongs to one thread.
class PictureFilter {
public:
	enum Deinterlacing {
		// Where the source says it is interlaced: frames flagged so, or the
		// stream's field order.
		kDeinterlaceAuto = 0,
		kDeinterlaceOn,
		kDeinterlaceOff
	};

	PictureFilter();
	~PictureFilter();

	PictureFilter(const PictureFilter&) = delete;
	PictureFilter& operator=(const PictureFilter&) = delete;

	void SetDeinterlacing(Deinterlacing mode);
	Deinterlacing CurrentDeinterlacing() const { return fDeinterlacing; }
	// What the stream says for frames that say nothing themselves: its
	// display matrix (nine values, nullptr for none) and its field order.
	void SetStream(const int32* displayMatrix, AVFieldOrder fieldOrder);

	// Whether `frame` is to be turned or deinterlaced. One that is goes to
	// Add(); one that is not is shown as it is, after the pictures that
	// Take() still has: a graph the source no longer needs gives up what it
	// held back.
	bool Wants(const AVFrame* frame);
	// Takes in a frame that Wants(), shown at `time` (microseconds, on any
	// clock that goes forward), keeping a reference to it or a copy. The
	// pictures made of it wait for Take().
	status_t Add(const AVFrame* frame, bigtime_t time);
	// The source has ended: the pictures held back come out.
	void Flush();
	// Drops all that is held (the source jumps).
	void Reset();
	// The next picture and its time, or nullptr; the caller frees it.
	AVFrame* Take(bigtime_t* outTime);

	// Whether the pictures now come through bwdif.
	bool Deinterlaces() const { return fGraph != nullptr && fShape.deinterlace; }

	// FFmpeg's filters that turn a picture upright as `matrix` says, in a
	// filter graph's words: "" for none.
	static std::string OrientationFor(const int32* matrix);

private:
	// What the graph is made for.
	struct Shape {
		int32 width = 0;
		int32 height = 0;
		int32 format = -1;
		AVRational sampleAspect = { 0, 1 };
		bool deinterlace = false;
		bool everyFrame = false;
		std::string orientation;

		bool operator==(const Shape& other) const;
	};

	struct Picture {
		AVFrame* frame;
		bigtime_t time;
	};

	Shape _ShapeFor(const AVFrame* frame);
	status_t _Build(const Shape& shape);
	void _Drain();
	void _Close();
	void _Hold(AVFrame* frame, bigtime_t time);

	Deinterlacing fDeinterlacing;
	int32 fStreamMatrix[9];
	bool fHasStreamMatrix;
	AVFieldOrder fFieldOrder;
	// Whether the decoder flags its interlaced frames itself, and whether
	// the source has said it is interlaced at all.
	bool fFramesFlagged;
	bool fInterlacedSeen;

	AVFilterGraph* fGraph;
	AVFilterContext* fSource;
	AVFilterContext* fSink;
	Shape fShape;
	// A shape the library would not make a graph for: its frames pass.
	Shape fRefused;
	bool fHasRefused;
	std::deque<Picture> fPictures;
};

#endif
