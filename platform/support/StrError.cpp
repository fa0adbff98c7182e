// The C library's strerror(), replaced so that the platform's status codes
// read as their own texts wherever a program prints one. Kept in a source of
// its own so that it is linked exactly when a program calls strerror().

#include <string.h>

#include <Errors.h>


extern "C" char*
strerror(int code) __THROW
{
	return const_cast<char*>(status_text(code));
}
