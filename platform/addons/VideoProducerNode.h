#ifndef _VIDEO_PRODUCER_NODE_H
#define _VIDEO_PRODUCER_NODE_H

#include <BufferProducer.h>
#include <Controllable.h>
#include <MediaEventLooper.h>
#include <Region.h>

#include "ClipData.h"
#include "KeepingOutput.h"
#include "PictureFilter.h"
#include "VideoFrameConverter.h"

class BBuffer;
class BBufferGroup;
class BMediaAddOn;
class BParameterWeb;
struct AVFrame;

// What the video producers share: one raw-video output in a screen colour
// space, negotiated with the consumer (the source's own size and rate where
// the consumer leaves them open), the consumer's buffer group or one of the
// node's own, the clipping, and sending a frame painted into the next
// buffer, or a decoded one converted and scaled into it. A subclass makes
// the frames, its web and its controls; its destructor quits the control
// thread first.
//
// Beside the output to the screen the node has two for consumers that keep
// what the source makes, as the media kit connects any output: the
// source's own pictures, whole, at its size in B_RGB32 (for a saved picture
// or a recording that encodes them), and, where the source is compressed
// already, its stream as it came (for a recording that keeps it as it is).
// Nothing is made for them while nothing is connected to them.
//
// The node answers for its part of the window from the first notice to the
// last, whether frames come or not (paused, at a file's end, stalled, the
// device gone): it keeps the last frame it sent, and whatever of the
// buffer the consumer newly shows (a new buffer, a cover gone, output
// switched on again) it paints again at once from that frame, or black
// before the first. Painting happens only on the control thread, so the
// consumer's switching the output off holds back a repaint as it holds
// back a frame. A subclass that forwards the timed events it does not know
// to HandleEvent() gets this for nothing.
class VideoProducerNode : public BBufferProducer, public BControllable, public BMediaEventLooper {
public:
	// Frames are made this much ahead of their time: converting one takes
	// well under the first, and late notices add to it up to the second.
	static constexpr bigtime_t kConversionLatency = 15000;
	static constexpr bigtime_t kMaximumConversionLatency = 100000;

	VideoProducerNode(const char* name, BMediaAddOn* addOn, int32 internalID,
		bigtime_t processingLatency = kConversionLatency,
		bigtime_t maximumProcessingLatency = kMaximumConversionLatency);
	~VideoProducerNode() override;

	BMediaAddOn* AddOn(int32* internalID) const override;

	// The picture's controls, the same in the web of every producer that
	// has them.
	enum { kKeepAspectParameter = 50, kDeinterlaceParameter };

protected:
	// The source's own picture size and frame rate.
	virtual void NaturalSize(uint32* outWidth, uint32* outHeight) const = 0;
	virtual float NaturalRate() const = 0;
	// A connection was made, or is about to be broken.
	virtual void OutputConnected();
	virtual void OutputDisconnecting();

	void NodeRegistered() override;
	status_t HandleMessage(int32 message, const void* data, size_t size) override;
	void HandleEvent(
		const media_timed_event* event, bigtime_t lateness, bool realTimeEvent) override;

	status_t FormatSuggestionRequested(
		media_type type, int32 quality, media_format* format) override;
	status_t FormatProposal(const media_source& output, media_format* format) override;
	status_t FormatChangeRequested(const media_source& source, const media_destination& destination,
		media_format* ioFormat, int32* _deprecated_) override;
	status_t GetNextOutput(int32* cookie, media_output* outOutput) override;
	status_t DisposeOutputCookie(int32 cookie) override;
	status_t SetBufferGroup(const media_source& forSource, BBufferGroup* group) override;
	status_t VideoClippingChanged(const media_source& forSource, int16 numShorts, int16* clipData,
		const media_video_display_info& display, int32* _deprecated_) override;
	status_t GetLatency(bigtime_t* outLatency) override;
	status_t PrepareToConnect(const media_source& what, const media_destination& where,
		media_format* format, media_source* outSource, char* outName) override;
	void Connect(status_t error, const media_source& source, const media_destination& destination,
		const media_format& format, char* ioName) override;
	void Disconnect(const media_source& what, const media_destination& where) override;
	void LateNoticeReceived(
		const media_source& what, bigtime_t howMuch, bigtime_t performanceTime) override;
	void EnableOutput(const media_source& what, bool enabled, int32* _deprecated_) override;

	// Something is connected to one of the outputs, or the last of them
	// went.
	virtual void ProducingChanged(bool producing);
	bool IsProducing() const;
	// Adds the group "Picture" to the web: "Keep Aspect", and "Deinterlace"
	// (a PictureFilter::Deinterlacing) for a producer that deinterlaces.
	void AddPictureControls(BParameterWeb* web, bool deinterlaces) const;
	// For a picture control: its value, or the value set (and announced);
	// false for any other parameter.
	bool GetPictureControl(int32 id, void* value, size_t* ioSize) const;
	bool SetPictureControl(int32 id, bigtime_t when, const void* value, size_t size);
	PictureFilter::Deinterlacing Deinterlacing() const { return fDeinterlacing; }
	// "Deinterlace" was set.
	virtual void DeinterlacingChanged();

	bool IsConnected() const { return fConnected; }
	const media_format& OutputFormat() const { return fOutput.format; }
	// Converts `frame` into the next buffer and sends it, stamped with
	// `startTime`; nothing while there is nowhere to paint. The frame is
	// kept as the picture that repaints show, so it is the picture as it
	// is meant to be seen: a step that makes pictures out of the source's
	// frames (deinterlacing) comes before this.
	void SendFrame(const AVFrame* frame, bigtime_t startTime);
	// The next buffer to paint a frame into, and in `target` where in it
	// the picture goes and which of its pixels may be painted; nullptr
	// while there is nowhere to paint. The buffer goes back through
	// SendPainted(), or Recycle() when nothing was painted.
	BBuffer* NextBuffer(VideoFrameTarget* target);
	// Sends `buffer`, painted through everything NextBuffer() named, as
	// field `sequence`, stamped with `startTime`.
	void SendPainted(BBuffer* buffer, bigtime_t startTime, uint32 sequence);
	// Paints the node's picture as it stands into `target`, only where its
	// runs say: the last frame SendFrame() was given, or black before the
	// first. A node that paints its frames itself paints its latest again.
	virtual status_t PaintPicture(const VideoFrameTarget& target);
	// A consumer keeps the source's whole pictures: NextPicture() gives a
	// buffer to paint one into, upright at the natural size in B_RGB32 and
	// unclipped, or null when none is free; it goes back through
	// SendPicture(), or Recycle(). SendFrame() does this by itself.
	bool WantsPictures() const { return fPictures.IsWanted(); }
	BBuffer* NextPicture(VideoFrameTarget* target);
	void SendPicture(BBuffer* buffer, bigtime_t startTime, uint32 sequence);
	// The source's stream as it is encoded, when it is: its format, and each
	// of its chunks for the consumer that keeps it.
	virtual bool StreamFormat(media_format* format) const;
	bool WantsStream() const { return fStream.IsWanted(); }
	// Whether the chunk is taken care of: false only when no buffer was
	// free for it, to offer it again later.
	bool SendStreamChunk(const void* data, size_t size, bool keyFrame, bigtime_t startTime);
	// The picture's size or the stream's format changed: a consumer that
	// keeps the old ones is told that they end (B_DATA_NOT_AVAILABLE).
	void KeptFormatsChanged();
	// The source has gone: the consumers that keep it are told
	// (B_PRODUCER_STOPPED).
	void EndKeeping();
	// The stream as it came ends, the pictures go on (a live stream opened
	// again may be another one).
	void EndKeptStream();

	// The time between two frames: the natural rate's, unless the
	// subclass makes its frames at another.
	virtual bigtime_t FramePeriod() const;
	// The rate FramePeriod() answers changed.
	void RateChanged();

private:
	// Subclasses number their own events from B_USER_EVENT + 1.
	enum { kRepaintEvent = BTimedEventQueue::B_USER_EVENT + 0x100, kLastPictureEvent };

	bool _Complete(media_format* format) const;
	status_t _MakeOwnGroup();
	// A target of a buffer laid out as `display` says; the clipping is the
	// caller's to set.
	static void _Describe(
		BBuffer* buffer, const media_video_display_info& display, VideoFrameTarget* target);
	BBuffer* _NextBuffer(VideoFrameTarget* target, bigtime_t wait);
	// The runs a frame is painted through: the clipping, or the crop,
	// within what of the picture the buffer holds.
	const BPrivate::ClipRuns* _Runs();
	// What of the buffer is visible, in the picture's own coordinates.
	BRegion _Visible();
	void _KeepFrame(const AVFrame* frame);
	// Nothing of the buffer shows the picture as it stands.
	void _Forget();
	void _RepaintSoon();
	void _RepaintAt(bigtime_t performanceTime);
	void _Repaint();
	// A consumer that has just begun to keep pictures is given the one shown
	// now, since a paused, ended or stalled source sends no other.
	void _SendLastPicture();
	// The frame as a whole picture, to the consumer that keeps them.
	void _SendPictureOf(const AVFrame* frame, bigtime_t startTime, uint32 sequence);
	// What the keeping outputs offer now.
	void _OfferKept();
	KeepingOutput* _KeepingFor(const media_source& source);
	void _SendKept(KeepingOutput& output, BBuffer* buffer, size_t used, bigtime_t startTime,
		uint32 sequence, bool keyFrame);
	void _EndKept(KeepingOutput& output, int32 status);
	void _ProducingMayHaveChanged();

	BMediaAddOn* fAddOn;
	int32 fInternalID;
	media_output fOutput;
	bool fConnected;
	bool fFormatChangedBeforeConnect;
	bool fEnabled;
	BBufferGroup* fOwnGroup;
	BBufferGroup* fConsumerGroup;
	BPrivate::ClipRuns fClip;
	// What of the picture fits rows narrower than it, when unclipped.
	BPrivate::ClipRuns fCrop;
	// The runs to paint when the buffer begins inside the picture.
	BPrivate::ClipRuns fInsideRuns;
	bool fClipped;
	VideoFrameConverter fConverter;
	PictureFilter::Deinterlacing fDeinterlacing;
	KeepingOutput fPictures;
	KeepingOutput fStream;
	VideoFrameConverter fPictureConverter;
	uint32 fStreamSequence;
	bool fProducing;
	// The field sequence of the next frame SendFrame() sends, and of the
	// last one sent.
	uint32 fConvertedFrame;
	uint32 fLastSequence;
	AVFrame* fLastFrame;
	bool fHasLastFrame;
	// Whether all that is visible of the buffer shows the picture as it
	// stands; if not, the part that does.
	bool fShownAll;
	BRegion fShown;
	BPrivate::ClipRuns fRepaintRuns;
	bigtime_t fProcessingLatency;
	const bigtime_t fMaximumProcessingLatency;
	bigtime_t fDownstreamLatency;
};

#endif
