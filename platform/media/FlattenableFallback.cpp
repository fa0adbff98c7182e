#include <Flattenable.h>

// The support kit owns BFlattenable. Until it defines these two, the media
// kit's flattenable web needs them to link; weak, so that the support kit's
// own definitions win wherever both are linked.


__attribute__((weak)) BFlattenable::~BFlattenable()
{
}


__attribute__((weak)) bool
BFlattenable::AllowsTypeCode(type_code code) const
{
	return code == TypeCode();
}
