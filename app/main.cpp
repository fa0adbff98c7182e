#include <Application.h>

#include "Vix2.h"


int
main()
{
	status_t status = B_OK;
	BApplication application(kSignature, &status);
	if (status != B_OK)
		return 1;

	application.Run();
	return 0;
}
