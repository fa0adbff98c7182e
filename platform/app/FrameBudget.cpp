/*
 * Keeps a shared byte count within its limit without a lock.
 */
#include "FrameBudget.h"


namespace BPrivate {


FrameBudget::FrameBudget(size_t limit)
	: fInUse(0),
	  fLimit(limit)
{
}


FrameBudget&
FrameBudget::Default()
{
	static FrameBudget sBudget;
	return sBudget;
}


bool
FrameBudget::Take(size_t bytes)
{
	size_t inUse = fInUse.load();
	do {
		// Subtracting cannot overflow as inUse + bytes could, while no Give() exceeds what was
		// taken.
		if (bytes > fLimit - inUse)
			return false;
	} while (!fInUse.compare_exchange_weak(inUse, inUse + bytes));
	return true;
}


void
FrameBudget::Give(size_t bytes)
{
	fInUse.fetch_sub(bytes);
}


}
