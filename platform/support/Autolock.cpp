#include <Autolock.h>


// Only the looper constructor, which lives in the application kit, sets
// fLooper. This stand-in lets programs that lock plain BLockers link without
// that kit; the application kit's own definition takes its place.
__attribute__((weak)) void
BAutolock::_UnlockLooper()
{
}
