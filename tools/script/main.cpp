// vix2-script: sends one scripting message to a running application of this
// user and prints the reply.
//
//   vix2-script [-t SECONDS] APPLICATION COMMAND...
//
// APPLICATION is a signature, the file name of the program ("vix2", in any
// case) or a team id; COMMAND is described in ScriptCommand.h. The exit code
// is 0 when the reply reports no error, 1 when the application cannot be
// reached or answers with an error, 2 when the command cannot be read.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <List.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>

#include "ReplyPrinter.h"
#include "ScriptCommand.h"


namespace {

const bigtime_t kDefaultTimeout = 10000000;
// A day: longer waits are surely typing mistakes, and far longer ones would
// not fit the time type.
const double kMaxTimeoutSeconds = 24 * 60 * 60;


void
PrintUsage()
{
	fprintf(stderr,
		"usage: vix2-script [-t SECONDS] APPLICATION COMMAND...\n"
		"  vix2-script Vix2 get Suites of View 0 of Window 0\n"
		"  vix2-script Vix2 set Frame of Window 0 to \"BRect(100, 100, 419, 339)\"\n"
		"  vix2-script Vix2 size of Window 0 with width=319.0 and height=239.0\n"
		"  vix2-script Vix2 quit\n");
}


bool
Matches(const app_info& info, const char* wanted)
{
	char* end;
	long team = strtol(wanted, &end, 10);
	if (*wanted != '\0' && *end == '\0')
		return team == info.team;
	return strcasecmp(info.signature, wanted) == 0 || strcasecmp(info.name, wanted) == 0;
}


// The application's team, the oldest of several that match.
team_id
FindApplication(const char* wanted)
{
	BList teams;
	be_roster->GetAppList(&teams);
	team_id found = -1;
	for (int32 i = 0; i < teams.CountItems(); i++) {
		app_info info;
		team_id team = team_id(intptr_t(teams.ItemAt(i)));
		if (be_roster->GetRunningAppInfo(team, &info) == B_OK && Matches(info, wanted)
			&& (found < 0 || team < found))
			found = team;
	}
	return found;
}


// The reply's own error, if it reports one.
status_t
ReplyError(const BMessage& reply, std::string* text)
{
	int32 error = B_OK;
	bool hasError = reply.FindInt32("error", &error) == B_OK;
	if (reply.what == B_MESSAGE_NOT_UNDERSTOOD && (!hasError || error == B_OK))
		error = B_BAD_SCRIPT_SYNTAX;
	if (error != B_OK) {
		*text = strerror(error);
		const char* message;
		if (reply.FindString("message", &message) == B_OK)
			*text += std::string(": ") + message;
	}
	return error;
}

}


int
main(int argc, char** argv)
{
	bigtime_t timeout = kDefaultTimeout;
	int first = 1;
	if (argc > 2 && strcmp(argv[1], "-t") == 0) {
		char* end;
		double seconds = strtod(argv[2], &end);
		// Also refuses "nan" and "inf".
		if (end == argv[2] || *end != '\0' || !(seconds > 0 && seconds <= kMaxTimeoutSeconds)) {
			PrintUsage();
			return 2;
		}
		timeout = bigtime_t(seconds * 1000000);
		first = 3;
	}
	if (argc - first < 2) {
		PrintUsage();
		return 2;
	}

	BMessage message;
	std::string error;
	std::vector<std::string> words(argv + first + 1, argv + argc);
	if (!ScriptCommand::Parse(words, &message, &error)) {
		fprintf(stderr, "vix2-script: %s\n", error.c_str());
		PrintUsage();
		return 2;
	}

	team_id team = FindApplication(argv[first]);
	if (team < 0) {
		fprintf(stderr, "vix2-script: no running application is called \"%s\"\n", argv[first]);
		return 1;
	}
	status_t status;
	BMessenger application(nullptr, team, &status);
	BMessage reply;
	if (status == B_OK)
		status = application.SendMessage(&message, &reply, timeout, timeout);
	if (status != B_OK) {
		fprintf(stderr, "vix2-script: %s\n", strerror(status));
		return 1;
	}

	ReplyPrinter::Print(reply, stdout);
	if (ReplyError(reply, &error) != B_OK) {
		fprintf(stderr, "vix2-script: %s\n", error.c_str());
		return 1;
	}
	return 0;
}
