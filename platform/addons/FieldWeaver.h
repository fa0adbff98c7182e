#ifndef _FIELD_WEAVER_H
#define _FIELD_WEAVER_H

#include <SupportDefs.h>

struct AVFrame;

// Builds whole frames out of what a capture device delivers in its field
// mode (a V4L2 field value): fields that come one to a buffer
// (V4L2_FIELD_ALTERNATE) are woven in pairs, sequential fields (SEQ_TB,
// SEQ_BT) interleaved, and a frame of interlaced lines is flagged with the
// field that comes first, for the deinterlacer; a single field (TOP,
// BOTTOM) and a progressive frame pass as they are. Frames are described
// in place where their lines need no moving. One weaver belongs to one
// thread.
class FieldWeaver {
public:
	FieldWeaver();
	~FieldWeaver();

	FieldWeaver(const FieldWeaver&) = delete;
	FieldWeaver& operator=(const FieldWeaver&) = delete;

	// Whether frames of the field mode can be built.
	static bool Handles(uint32 field);

	// `frame` as the device's buffer holds it, `bufferField` and `sequence`
	// as the buffer says; `bottomFirst` for V4L2_FIELD_INTERLACED, whose
	// order the video standard gives. The whole frame, valid until the next
	// call or Reset(); nullptr while a field waits for the other of its
	// pair, and for a frame that cannot be built (a field of another size).
	const AVFrame* Weave(
		const AVFrame* frame, uint32 field, uint32 bufferField, uint32 sequence, bool bottomFirst);
	// Forgets a field waiting for its pair.
	void Reset();

private:
	const AVFrame* _Describe(const AVFrame* frame, bool interlaced, bool topFirst);
	const AVFrame* _Interleave(const AVFrame* frame, bool topFirst);
	const AVFrame* _Pair(const AVFrame* frame, bool top, uint32 sequence);
	bool _MakeWoven(const AVFrame* like, int32 height);
	void _CopyField(const AVFrame* source, bool top);

	AVFrame* fView;
	AVFrame* fWoven;
	// The field of an alternating pair that came first, woven into fWoven.
	bool fHasField;
	bool fFieldTop;
	uint32 fFieldSequence;
};

#endif
