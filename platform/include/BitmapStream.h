#ifndef _BITMAP_STREAM_H
#define _BITMAP_STREAM_H

#include <DataIO.h>
#include <TranslatorFormats.h>

class BBitmap;

// A bitmap read as data in B_TRANSLATOR_BITMAP format: the head, then the
// bitmap's bits as they lie. The stream reads the bitmap; it does not own
// it unless it was made without one and written to, which the stand-in
// does not offer (writes answer B_NOT_ALLOWED).
class BBitmapStream : public BPositionIO {
public:
	explicit BBitmapStream(BBitmap* bitmap = nullptr);
	~BBitmapStream() override;

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	off_t Size() const;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

	// Hands the bitmap back; the stream is empty afterwards.
	status_t DetachBitmap(BBitmap** outBitmap);

private:
	BBitmap* fBitmap;
	TranslatorBitmap fHeader;
	off_t fPosition;
};

#endif
