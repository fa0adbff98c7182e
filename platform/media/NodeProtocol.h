#ifndef _NODE_PROTOCOL_H
#define _NODE_PROTOCOL_H

#include <MediaDefs.h>
#include <MediaNode.h>

class BBuffer;
class BBufferGroup;

// The messages that travel through the control ports of nodes. Every one
// starts with `reply`: the id of a ReplyTable slot for a synchronous
// request, 0 for one that nobody waits for. Requests between nodes that
// complete (the consumer's buffer, enable, format and clipping requests and
// the producer's format change) start with a RequestHeader that says where
// the completion goes. Pointers travel as they are: nodes share one
// process.

namespace BPrivate {

enum {
	kNodeProtocolMask = 0xffffff00,

	kNodeMessages = 0x4d4e0000,
	kNodeStart,
	kNodeStop,
	kNodeSeek,
	kNodeTimeWarp,
	kNodeSetRunMode,
	kNodePreroll,
	kNodeSetTimeSource,
	kNodeRequestCompleted,
	kNodeDelete,
	kNodeTimer,
	kNodeQuit,
	kNodeGetAttributes,

	kConsumerMessages = 0x4d4e0100,
	kConsumerAcceptFormat,
	kConsumerGetInputs,
	kConsumerConnected,
	kConsumerDisconnected,
	kConsumerBufferReceived,
	kConsumerDataStatus,
	kConsumerGetLatency,
	kConsumerFormatChanged,
	kConsumerSeekTag,

	kProducerMessages = 0x4d4e0200,
	kProducerSuggestFormat,
	kProducerFormatProposal,
	kProducerPrepare,
	kProducerConnect,
	kProducerDisconnect,
	kProducerGetLatency,
	kProducerGetOutputs,
	kProducerSetBuffers,
	kProducerEnableOutput,
	kProducerFormatChange,
	kProducerVideoClipping,
	kProducerLateNotice,
	kProducerSetPlayRate,
	kProducerAdditionalBuffer,
	kProducerLatencyChanged,

	kControllableMessages = 0x4d4e0300,
	kControllableGetWeb,
	kControllableGetValue,
	kControllableSetValue,

	kTimeSourceMessages = 0x4d4e0400,
	kTimeSourceOperate
};

// At most this many end points travel in one answer.
const int32 kMaxEndPoints = 64;
// Parameter values are small.
const size_t kMaxParameterValueSize = 1024;


struct ReplyOnly {
	int32 reply;
};


struct RequestHeader {
	int32 reply;
	port_id requester;
	void* userData;
	int32 changeTag;
	media_source source;
	media_destination destination;
};


struct TimeRequest {
	int32 reply;
	bigtime_t first;
	bigtime_t second;
	bool immediate;
};


struct RunModeRequest {
	int32 reply;
	int32 mode;
	bigtime_t delay;
	bool hasDelay;
};


struct TimeSourceRequest {
	int32 reply;
	media_node_id timeSource;
};


struct TimerRequest {
	int32 reply;
	bigtime_t time;
	int32 cookie;
};


struct CompletionMessage {
	int32 reply;
	media_request_info info;
};


struct AttributesRequest {
	int32 reply;
	int32 maxCount;
};


struct FormatRequest {
	int32 reply;
	media_source source;
	media_destination destination;
	media_format format;
};


// Which of its end points a node is asked for.
enum : int32 { kAllEndPoints = 0, kFreeEndPoints = 1, kConnectedEndPoints = 2 };


struct EndPointsRequest {
	int32 reply;
	int32 maxCount;
	int32 which;
	media_type type;
};


struct EndPointsReply {
	int32 count;
};


struct ConnectionRequest {
	int32 reply;
	status_t status;
	media_source source;
	media_destination destination;
	media_format format;
	char name[B_MEDIA_NAME_LENGTH];
};


struct PrepareReply {
	media_format format;
	media_source source;
	char name[B_MEDIA_NAME_LENGTH];
};


struct BufferMessage {
	int32 reply;
	BBuffer* buffer;
	media_destination destination;
};


struct DataStatusMessage {
	int32 reply;
	media_destination destination;
	int32 status;
	bigtime_t time;
};


struct LatencyRequest {
	int32 reply;
	media_destination destination;
};


struct LatencyReply {
	bigtime_t latency;
	media_node_id timeSource;
};


struct SeekTagRequest {
	int32 reply;
	media_destination destination;
	bigtime_t targetTime;
	uint32 flags;
};


struct SeekTagReply {
	media_seek_tag tag;
	bigtime_t taggedTime;
	uint32 flags;
};


struct SuggestRequest {
	int32 reply;
	media_type type;
	int32 quality;
};


struct SetBuffersRequest {
	RequestHeader header;
	BBufferGroup* group;
	bool willReclaim;
};


struct EnableRequest {
	RequestHeader header;
	bool enabled;
};


struct FormatChangeRequest {
	RequestHeader header;
	media_format format;
};


// Followed by `count` int16 values.
struct ClippingRequest {
	RequestHeader header;
	media_video_display_info display;
	int32 count;
};


struct LateNoticeMessage {
	int32 reply;
	media_source source;
	bigtime_t howMuch;
	bigtime_t performanceTime;
};


struct PlayRateRequest {
	int32 reply;
	int32 numerator;
	int32 denominator;
};


struct AdditionalBufferMessage {
	int32 reply;
	media_source source;
	media_buffer_id previous;
	bigtime_t previousTime;
	media_seek_tag tag;
	bool hasTag;
};


struct LatencyChangedMessage {
	int32 reply;
	media_source source;
	media_destination destination;
	bigtime_t latency;
	uint32 flags;
};


// Followed by `size` bytes of the value for a set.
struct ParameterRequest {
	int32 reply;
	int32 id;
	bigtime_t when;
	size_t size;
};


struct ParameterReply {
	bigtime_t when;
	size_t size;
	uint8 value[kMaxParameterValueSize];
};


struct TimeSourceOperation {
	int32 reply;
	int32 op;
	bigtime_t realTime;
	bigtime_t performanceTime;
};


// The media_request_info what code of an asynchronous request message.
inline bool
RequestWhatFor(int32 code, media_request_info::what_code* what)
{
	switch (code) {
		case kProducerSetBuffers:
			*what = media_request_info::B_SET_OUTPUT_BUFFERS_FOR;
			return true;
		case kProducerEnableOutput:
			*what = media_request_info::B_SET_OUTPUT_ENABLED;
			return true;
		case kProducerFormatChange:
			*what = media_request_info::B_REQUEST_FORMAT_CHANGE;
			return true;
		case kProducerVideoClipping:
			*what = media_request_info::B_SET_VIDEO_CLIPPING_FOR;
			return true;
		case kConsumerFormatChanged:
			*what = media_request_info::B_FORMAT_CHANGED;
			return true;
		default:
			return false;
	}
}

} // namespace BPrivate

#endif
