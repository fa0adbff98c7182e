#ifndef VIX2_APP_APP_REGISTRY_H
#define VIX2_APP_APP_REGISTRY_H

#include <string>
#include <vector>

#include <Roster.h>

namespace BPrivate {

// The roster's records, kept as files in the runtime folder: one entry per
// running application, named after its team, which the application holds
// locked for as long as it lives. The kernel drops the lock of a process
// that ends in any way, so an entry that can be locked is stale; the look-up
// that finds it removes it. One more lock file makes registering (with its
// single-launch check) atomic against other registrations and look-ups.
class AppRegistry {
public:
	// Registers this process and makes it reachable. For an application that
	// is not launched multiply, another one of the signature that runs
	// already is not joined: running gets its team and the result is
	// B_ALREADY_RUNNING.
	static status_t Register(const app_info& info, team_id* running);
	static void Unregister();

	// The applications that run now, in no particular order.
	static status_t List(std::vector<app_info>* applications);
	static status_t Find(team_id team, app_info* info);

private:
	static status_t _ListLocked(const std::string& folder, std::vector<app_info>* applications);
	// The entry opened for reading, or -1 (with one line) for anything that
	// is not a regular file of this user's own.
	static int _OpenEntry(const std::string& path);
	static bool _ReadEntry(int entry, team_id team, app_info* info);
	static status_t _WriteEntry(const std::string& folder, const app_info& info);
	static std::string _EntryPath(const std::string& folder, team_id team);
};

}

#endif
