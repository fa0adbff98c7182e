// Feeds arbitrary bytes to BParameterWeb::Unflatten. A web it accepts must
// flatten to bytes that it accepts again as a web of the same shape.
//
//   build-clang/tests/fuzz/fuzz_parameter_web tests/fuzz/corpus-web -max_total_time=60

#include <vector>

#include <ParameterWeb.h>


extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BParameterWeb web;
	if (web.Unflatten(B_MEDIA_PARAMETER_WEB_TYPE, data, (ssize_t)size) != B_OK)
		return 0;

	ssize_t flatSize = web.FlattenedSize();
	if (flatSize < 0)
		__builtin_trap();
	std::vector<uint8_t> again(flatSize);
	if (web.Flatten(again.data(), flatSize) != B_OK)
		__builtin_trap();
	BParameterWeb copy;
	if (copy.Unflatten(B_MEDIA_PARAMETER_WEB_TYPE, again.data(), flatSize) != B_OK)
		__builtin_trap();
	if (copy.CountGroups() != web.CountGroups() || copy.CountParameters() != web.CountParameters())
		__builtin_trap();
	for (int32 i = 0; i < web.CountParameters(); i++)
		web.ParameterAt(i)->Name();
	return 0;
}
