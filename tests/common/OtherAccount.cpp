/*
 * Derives a user id from the process id and makes it a temporary home; both fields are set last,
 * so any failure leaves the account unavailable.
 */
#include "OtherAccount.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>


OtherAccount::OtherAccount(int offset)
	: fId(uid_t(-1))
{
	if (geteuid() != 0)
		return;
	// Far above the ids that accounts are given.
	uid_t id = uid_t(3000000 + (getpid() % 100000) * 10 + offset);
	// Process 1234 with offset 2 gets id 3012342.
	if (getpwuid(id) != nullptr)
		return;
	char home[] = "/tmp/vix2-account-XXXXXX";
	if (mkdtemp(home) == nullptr || chown(home, id, id) != 0)
		return;
	fId = id;
	fHome = home;
}


OtherAccount::~OtherAccount()
{
	std::error_code ignored;
	if (!fHome.empty())
		std::filesystem::remove_all(fHome, ignored);
}


std::vector<std::string>
OtherAccount::Environment() const
{
	return { "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME=" + fHome };
}
