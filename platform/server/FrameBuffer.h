#ifndef FRAME_BUFFER_H
#define FRAME_BUFFER_H

#include <Accelerant.h>
#include <OS.h>

#include "DisplayModes.h"
#include "PixelBuffer.h"
#include "PixelFormat.h"

// The screen's memory: a kernel area with an inaccessible page right before
// and right after it. The pixels end flush against the guard behind them,
// so a write past the last row faults at once; a write before the first
// row faults at the latest when it leaves the area. Remade on every mode
// change.
//
// Not locked: the window server keeps everyone else out while it changes
// the mode, and tells direct-access windows before and after.
class FrameBuffer {
public:
	FrameBuffer();
	~FrameBuffer();

	// Makes the memory for mode (zeroed), then lets go of the old one. On
	// failure the old buffer stays as it was.
	status_t SetMode(const display_mode& mode, int32 rowAlignment = DisplayModes::kRowAlignment);
	void Release();

	bool IsValid() const { return fArea >= 0; }
	const display_mode& Mode() const { return fMode; }
	const PixelBuffer& Buffer() const { return fBuffer; }
	area_id Area() const { return fArea; }
	void* Bits() const { return fBuffer.bits; }
	int32 BytesPerRow() const { return fBuffer.bytesPerRow; }
	color_space ColorSpace() const { return fBuffer.space; }
	// The bits each pixel takes in memory (32, 16, 16 or 8), as a
	// direct-access window is told: B_RGB15 pixels take 16 bits, and
	// callers find a pixel's byte as bits per pixel / 8 times x.
	int32 BitsPerPixel() const { return PixelFormat::BytesPerPixel(fBuffer.space) * 8; }
	size_t Size() const { return (size_t)fBuffer.bytesPerRow * fBuffer.height; }

	FrameBuffer(const FrameBuffer&) = delete;
	FrameBuffer& operator=(const FrameBuffer&) = delete;

private:
	area_id fArea;
	display_mode fMode;
	PixelBuffer fBuffer;
};

#endif
