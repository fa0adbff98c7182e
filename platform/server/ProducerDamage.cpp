/*
 * Turns writes into the frame buffer into damage for the display. SetScreen moves the write watch
 * to a new buffer; its listener, _Written, converts the written address to an offset, and
 * DamageFor turns that into rows and clips them.
 */
#include "ProducerDamage.h"

#include <algorithm>

#include "DisplayBackend.h"
#include "WriteWatch.h"


ProducerDamage::ProducerDamage()
	: fDisplay(nullptr),
	  fAnyDirect(false),
	  fWatch(-1)
{
}


ProducerDamage::~ProducerDamage()
{
	// An invalid buffer only removes the watch, whose listener holds this object's pointer.
	SetScreen(PixelBuffer());
}


void
ProducerDamage::SetDisplay(DisplayBackend* display)
{
	std::lock_guard<std::mutex> lock(fLock);
	fDisplay = display;
}


void
ProducerDamage::SetScreen(const PixelBuffer& screen)
{
	// Not under fLock: the listener runs with the watch list locked and
	// takes fLock.
	if (fWatch >= 0)
		BPrivate::WriteWatch::Unwatch(fWatch);
	fWatch = -1;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Stored before the new watch starts, so the listener measures offsets against the right
		// buffer.
		fScreen = screen;
	}
	if (!screen.IsValid())
		return;
	fWatch = BPrivate::WriteWatch::Watch(screen.bits, (size_t)screen.bytesPerRow * screen.height,
		[this](const uint8* start, size_t size) { _Written(start, size); });
}


void
ProducerDamage::SetDirectContent(const BRegion& content, bool anyDirect)
{
	std::lock_guard<std::mutex> lock(fLock);
	fDirectContent = content;
	fAnyDirect = anyDirect;
}


BRegion
ProducerDamage::DamageFor(const PixelBuffer& screen, const BRegion& directContent, bool anyDirect,
	size_t offset, size_t size)
{
	BRegion damage;
	if (!screen.IsValid() || size == 0)
		return damage;
	int32 top = (int32)(offset / screen.bytesPerRow);
	// The last byte written decides, hence the - 1: with 2560 bytes per row, 100 bytes at offset
	// 2500 touch rows 0 and 1, but 60 bytes there touch only row 0.
	int32 bottom = (int32)((offset + size - 1) / screen.bytesPerRow);
	bottom = std::min(bottom, screen.height - 1);
	if (top > bottom)
		return damage;
	clipping_rect rows = { 0, top, screen.width - 1, bottom };
	damage = directContent;
	damage.IntersectWith(rows);
	if (!anyDirect)
		damage.Set(rows);
	return damage;
}


void
ProducerDamage::_Written(const uint8* start, size_t size)
{
	// Held through Invalidate, so once SetDisplay returns the old display is no longer called from
	// here.
	std::lock_guard<std::mutex> lock(fLock);
	if (fDisplay == nullptr || !fScreen.IsValid())
		return;
	size_t offset = (size_t)(start - (const uint8*)fScreen.bits);
	fDisplay->Invalidate(DamageFor(fScreen, fDirectContent, fAnyDirect, offset, size));
}
