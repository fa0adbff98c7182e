#ifndef _KEEPING_OUTPUT_H
#define _KEEPING_OUTPUT_H

#include <MediaDefs.h>

class BBuffer;
class BBufferGroup;

// One of a video producer's outputs beside the one to the screen, for a
// consumer that keeps what the source makes (a recorder, a picture taker):
// the source's own pictures, whole and upright at its size in B_RGB32, or
// its stream as the source encoded it. Its buffers are its own, never the
// consumer's, and clipping does not touch it. While nothing is connected to
// it, the producer makes nothing for it.
class KeepingOutput {
public:
	KeepingOutput();
	~KeepingOutput();

	KeepingOutput(const KeepingOutput&) = delete;
	KeepingOutput& operator=(const KeepingOutput&) = delete;

	// Once the node is registered: output `id` of it, called `name`.
	void SetTo(const media_node& node, int32 id, const char* name);

	const media_output& Output() const { return fOutput; }
	bool Owns(const media_source& source) const { return source == fOutput.source; }
	bool IsConnected() const { return fConnected; }
	// The producer makes what it carries.
	bool IsWanted() const { return fConnected && fEnabled; }
	// The format of the connection, or what is offered while there is none.
	const media_format& Format() const { return fOutput.format; }

	// What the source offers now; a connection keeps the format it was made
	// in.
	void SetOffered(const media_format& format);
	const media_format& Offered() const { return fOffered; }

	// The hooks of the producer for this output.
	status_t FormatProposal(media_format* format) const;
	status_t PrepareToConnect(const media_destination& where, media_format* format,
		media_source* outSource, char* outName);
	void Connect(status_t error, const media_destination& destination, const media_format& format,
		char* ioName);
	// Whether it was this output's connection.
	bool Disconnect(const media_destination& where);
	void EnableOutput(bool enabled) { fEnabled = enabled; }

	// A free buffer of at least `size` bytes, never waiting: null when the
	// consumer still holds them all (that picture is not kept).
	BBuffer* RequestBuffer(size_t size);
	// Fills in the header of a buffer about to be sent: `used` bytes of it,
	// shown at `startTime`, the source's field `sequence`; a key frame
	// decodes by itself.
	void Stamp(BBuffer* buffer, size_t used, bigtime_t startTime, uint32 sequence, bool keyFrame);
	// Whether the consumer is still to be told that the source ends what
	// this output carries; true once a connection.
	bool MarkEnded();

private:
	void _ReleaseGroup();

	media_output fOutput;
	media_format fOffered;
	bool fConnected;
	bool fEnabled;
	bool fEnded;
	BBufferGroup* fGroup;
	size_t fBufferSize;
};

#endif
