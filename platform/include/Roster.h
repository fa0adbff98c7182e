#ifndef _ROSTER_H
#define _ROSTER_H

#include <Messenger.h>
#include <OS.h>
#include <StorageDefs.h>
#include <SupportDefs.h>

class BList;
class BMessage;

// Launch flags, as the application's "BEOS:APP_FLAGS" resource holds them.
// A program without that resource may be launched any number of times.
enum {
	B_SINGLE_LAUNCH = 0x0,
	B_MULTIPLE_LAUNCH = 0x1,
	B_EXCLUSIVE_LAUNCH = 0x2,
	B_LAUNCH_MASK = 0x3,
	B_BACKGROUND_APP = 0x4,
	B_ARGV_ONLY = 0x8
};

// A running application as the roster knows it.
struct app_info {
	app_info();

	thread_id thread;
	team_id team;
	// The port of its application looper.
	port_id port;
	uint32 flags;
	char signature[B_MIME_TYPE_LENGTH];
	// The file name of its executable.
	char name[B_FILE_NAME_LENGTH];
};

// The applications of this user that are running now, in every process.
// Each application object registers itself when it is made and goes when it
// is destroyed; one that ended without going (killed) is noticed and
// forgotten by the next look-up.
class BRoster {
public:
	BRoster();

	bool IsRunning(const char* signature) const;
	// The team of a running application with this signature, or
	// B_ERROR when there is none.
	team_id TeamFor(const char* signature) const;
	// Team ids, as the items of the list.
	void GetAppList(BList* teamList) const;
	void GetAppList(const char* signature, BList* teamList) const;
	status_t GetAppInfo(const char* signature, app_info* info) const;
	status_t GetRunningAppInfo(team_id team, app_info* info) const;

	// Brings the application's front window to the front of its screen.
	status_t ActivateApp(team_id team) const;
	// Posts a copy of message to every running application.
	status_t Broadcast(BMessage* message) const;
	status_t Broadcast(BMessage* message, BMessenger replyTo) const;
};

extern const BRoster* be_roster;

#endif
