#ifndef PRODUCER_DAMAGE_H
#define PRODUCER_DAMAGE_H

#include <mutex>

#include <OS.h>
#include <Region.h>

#include "PixelBuffer.h"

class DisplayBackend;

// Video producers paint straight into the frame buffer, past the window
// server. They send each buffer they painted, and the kernel's write watch
// hears of it: this turns the written bytes into damage of the screen for
// the display, cut to the visible content of the direct windows there (the
// only place a producer paints; nothing when they are covered), or the
// whole rows when there is no direct window at all.
//
// The watch's listener runs on the producer's thread: it takes only this
// object's lock, never the window server's.
class ProducerDamage {
public:
	ProducerDamage();
	~ProducerDamage();

	// The display to tell; null for none.
	void SetDisplay(DisplayBackend* display);
	// The frame buffer to watch from now on (after a mode change).
	void SetScreen(const PixelBuffer& screen);
	// What of the screen the direct windows show, and whether there are
	// any.
	void SetDirectContent(const BRegion& content, bool anyDirect);

	// The damage a write of size bytes at offset into the screen causes.
	static BRegion DamageFor(const PixelBuffer& screen, const BRegion& directContent,
		bool anyDirect, size_t offset, size_t size);

	ProducerDamage(const ProducerDamage&) = delete;
	ProducerDamage& operator=(const ProducerDamage&) = delete;

private:
	void _Written(const uint8* start, size_t size);

	std::mutex fLock;
	DisplayBackend* fDisplay;
	PixelBuffer fScreen;
	BRegion fDirectContent;
	bool fAnyDirect;
	int32 fWatch;
};

#endif
