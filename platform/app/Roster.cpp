/*
 * Answers which applications run and sends messages to them, keeping no list of its own: the
 * queries read AppRegistry afresh, so an answer can be out of date as soon as it is returned. A
 * lookup of one application by signature ends in GetAppInfo, on which TeamFor and, through it,
 * IsRunning rest. Messages go out through a BMessenger made from the team.
 */
#include <Roster.h>

#include <string.h>
#include <unistd.h>

#include <vector>

#include <AppDefs.h>
#include <List.h>
#include <Message.h>

#include "AppRegistry.h"


using BPrivate::AppRegistry;


namespace {

const BRoster sRoster;


// Drops the status of the listing, so callers just work with whatever List left in the vector;
// GetAppInfo lists for itself because it has to report the error.
std::vector<app_info>
RunningApplications()
{
	std::vector<app_info> applications;
	AppRegistry::List(&applications);
	return applications;
}


// A null signature leaves the team alone to pick the application; the cast selects the overload
// that takes a signature.
BMessenger
ApplicationMessenger(team_id team, status_t* status)
{
	return BMessenger(static_cast<const char*>(nullptr), team, status);
}

}


const BRoster* be_roster = &sRoster;


app_info::app_info()
	: thread(-1),
	  team(-1),
	  port(-1),
	  flags(0)
{
	signature[0] = '\0';
	name[0] = '\0';
}


BRoster::BRoster()
{
}


bool
BRoster::IsRunning(const char* signature) const
{
	return TeamFor(signature) >= 0;
}


team_id
BRoster::TeamFor(const char* signature) const
{
	app_info info;
	if (GetAppInfo(signature, &info) != B_OK)
		return B_ERROR;
	return info.team;
}


void
BRoster::GetAppList(BList* teamList) const
{
	if (teamList == nullptr)
		return;
	// The item is the team number itself in pointer form, so there is nothing to free; items are
	// added to what the list already holds.
	for (const app_info& application : RunningApplications())
		teamList->AddItem(reinterpret_cast<void*>(intptr_t(application.team)));
}


void
BRoster::GetAppList(const char* signature, BList* teamList) const
{
	if (signature == nullptr || teamList == nullptr)
		return;
	for (const app_info& application : RunningApplications()) {
		if (strcasecmp(application.signature, signature) == 0)
			teamList->AddItem(reinterpret_cast<void*>(intptr_t(application.team)));
	}
}


status_t
BRoster::GetAppInfo(const char* signature, app_info* info) const
{
	if (signature == nullptr || info == nullptr)
		return B_BAD_VALUE;
	std::vector<app_info> applications;
	status_t status = AppRegistry::List(&applications);
	if (status != B_OK)
		return status;
	// Of several, always the same one.
	const app_info* found = nullptr;
	for (const app_info& application : applications) {
		// With teams 42, 17 and 30 under one signature, 17 wins in whatever order the registry
		// lists them.
		if (strcasecmp(application.signature, signature) == 0
			&& (found == nullptr || application.team < found->team))
			found = &application;
	}
	if (found == nullptr)
		return B_ERROR;
	*info = *found;
	return B_OK;
}


status_t
BRoster::GetRunningAppInfo(team_id team, app_info* info) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	return AppRegistry::Find(team, info);
}


status_t
BRoster::ActivateApp(team_id team) const
{
	status_t status;
	BMessenger application = ApplicationMessenger(team, &status);
	if (status != B_OK)
		return status;
	BMessage activate(B_APP_ACTIVATED);
	activate.AddBool("active", true);
	return application.SendMessage(&activate);
}


status_t
BRoster::Broadcast(BMessage* message) const
{
	return Broadcast(message, BMessenger());
}


status_t
BRoster::Broadcast(BMessage* message, BMessenger replyTo) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	for (const app_info& application : RunningApplications()) {
		BMessenger target(static_cast<const char*>(nullptr), application.team);
		// One application that has gone meanwhile does not stop the rest.
		target.SendMessage(message, replyTo);
	}
	// B_OK even when no application runs or a send fails.
	return B_OK;
}
