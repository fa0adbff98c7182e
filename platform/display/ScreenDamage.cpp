/*
 * Gathers changed screen areas under one lock until a presenter takes them all at once. Include()
 * reports the step from empty to damaged. Take() empties the region, so the next Include() reports
 * it again.
 */
#include "ScreenDamage.h"


ScreenDamage::ScreenDamage()
	: fSince(0)
{
}


bool
ScreenDamage::Include(const BRegion& region)
{
	if (region.CountRects() == 0)
		return false;
	std::lock_guard<std::mutex> lock(fLock);
	bool began = _Began();
	fRegion.Include(&region);
	return began;
}


bool
ScreenDamage::Include(const clipping_rect& rect)
{
	// Edges are inclusive: { 0, 0, -1, -1 } is empty, { 0, 0, 0, 0 } one pixel.
	if (rect.right < rect.left || rect.bottom < rect.top)
		return false;
	std::lock_guard<std::mutex> lock(fLock);
	bool began = _Began();
	fRegion.Include(rect);
	return began;
}


bool
ScreenDamage::Take(BRegion* region, bigtime_t* since)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fRegion.CountRects() == 0)
		return false;
	*region = fRegion;
	fRegion.MakeEmpty();
	if (since != nullptr)
		*since = fSince;
	return true;
}


bool
ScreenDamage::IsEmpty() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fRegion.CountRects() == 0;
}


bool
ScreenDamage::Contains(int32 x, int32 y) const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fRegion.Contains(BPoint(x, y));
}


bool
ScreenDamage::_Began()
{
	if (fRegion.CountRects() != 0)
		return false;
	// Later additions keep this time until Take() empties the region.
	fSince = system_time();
	return true;
}
