/*
 * A failed construction exits with 1 before the message loop starts.
 */
#include "Vix2App.h"


int
main()
{
	status_t status = B_OK;
	Vix2App application(&status);
	if (status != B_OK)
		return 1;

	application.Run();
	return application.ExitCode();
}
