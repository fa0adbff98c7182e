/*
 * Records each registered application as a file named after its team, holding a flattened message
 * with its signature, name, port, thread and flags. The owner keeps an exclusive flock on its
 * entry while it is registered, and the system drops that lock when the process ends, so a lister
 * that can lock an entry knows its application is gone. A separate lock file orders access to the
 * folder: registering holds it exclusively from the check for a running instance through to
 * writing the entry, listing holds it shared. Listing also sweeps out dead entries, so it changes
 * the folder although it is a read.
 */
#include "AppRegistry.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include <Message.h>

#include "MessageTransport.h"
#include "RuntimeFolder.h"


namespace BPrivate {


namespace {

const char* const kEntrySuffix = ".app";
// Entries are small messages; anything bigger is not one.
const off_t kMaxEntrySize = 64 * 1024;
// In microseconds: five seconds, tried about every millisecond.
const bigtime_t kLockTimeout = 5000000;

// Guards the two variables below. The descriptor is -1 while this process has no entry; otherwise
// it must stay open, since closing it gives up the lock that marks the application as running.
std::mutex sOwnEntryLock;
int sOwnEntry = -1;
std::string sOwnEntryPath;


// Held while the registry is read (shared) or changed (exclusive).
class RegistryLock {
public:
	// Construction can fail, so callers must ask IsHeld() before touching the folder. On each
	// failure path fFile ends up negative.
	RegistryLock(const std::string& folder, int operation)
		: fFile(open((folder + "/registry.lock").c_str(),
			O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0600))
	{
		if (fFile < 0)
			return;
		struct stat status;
		if (fstat(fFile, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != getuid()) {
			fprintf(stderr, "vix2: the application registry's lock is not a file of this user's\n");
			close(fFile);
			fFile = -1;
			return;
		}
		// Holders only read or write a few small files; one that keeps the
		// lock longer is stopped or hung, and is not waited for.
		bigtime_t deadline = system_time() + kLockTimeout;
		while (flock(fFile, operation | LOCK_NB) != 0) {
			if ((errno != EWOULDBLOCK && errno != EINTR) || system_time() > deadline) {
				fprintf(stderr, "vix2: the application registry stays locked\n");
				close(fFile);
				fFile = -1;
				return;
			}
			snooze(1000);
		}
	}


	~RegistryLock()
	{
		// Closing the descriptor also releases the flock.
		if (fFile >= 0)
			close(fFile);
	}

	bool IsHeld() const { return fFile >= 0; }

private:
	int fFile;
};


// Cuts the text to fit and always terminates it, which strncpy() alone does not do when the text
// fills the buffer: with a size of 4, "abcdef" becomes "abc". The size must be at least 1.
void
CopyText(char* target, size_t size, const char* text)
{
	strncpy(target, text != nullptr ? text : "", size - 1);
	target[size - 1] = '\0';
}


bool
IsLaunchedOnce(uint32 flags)
{
	// The flags carry other bits beside the launch mode, so they are masked off before comparing.
	uint32 launch = flags & B_LAUNCH_MASK;
	return launch == B_SINGLE_LAUNCH || launch == B_EXCLUSIVE_LAUNCH;
}

}


status_t
AppRegistry::Register(const app_info& info, team_id* running)
{
	std::string folder;
	status_t status = RuntimeFolder::Find(&folder);
	if (status != B_OK)
		return status;
	RegistryLock lock(folder, LOCK_EX);
	if (!lock.IsHeld())
		return B_NOT_ALLOWED;

	// Looking and writing happen under one exclusive lock, so two instances started together
	// cannot both find nobody running. Signatures are compared without regard to case, and
	// `running` is set only when B_ALREADY_RUNNING is returned.
	if (IsLaunchedOnce(info.flags)) {
		std::vector<app_info> applications;
		_ListLocked(folder, &applications);
		for (const app_info& other : applications) {
			if (other.team != info.team && strcasecmp(other.signature, info.signature) == 0) {
				*running = other.team;
				return B_ALREADY_RUNNING;
			}
		}
	}

	// Reachable before anyone can find the entry.
	status = MessageTransport::Default().Listen();
	if (status != B_OK)
		return status;
	return _WriteEntry(folder, info);
}


void
AppRegistry::Unregister()
{
	std::lock_guard<std::mutex> ownLock(sOwnEntryLock);
	// Without an entry there is nothing to do, so a repeated call is harmless.
	if (sOwnEntry < 0)
		return;
	unlink(sOwnEntryPath.c_str());
	close(sOwnEntry);
	sOwnEntry = -1;
	sOwnEntryPath.clear();
}


status_t
AppRegistry::List(std::vector<app_info>* applications)
{
	std::string folder;
	status_t status = RuntimeFolder::Find(&folder);
	if (status != B_OK)
		return status;
	RegistryLock lock(folder, LOCK_SH);
	if (!lock.IsHeld())
		return B_NOT_ALLOWED;
	return _ListLocked(folder, applications);
}


status_t
AppRegistry::Find(team_id team, app_info* info)
{
	std::vector<app_info> applications;
	status_t status = List(&applications);
	if (status != B_OK)
		return status;
	for (const app_info& application : applications) {
		if (application.team == team) {
			*info = application;
			return B_OK;
		}
	}
	return B_BAD_TEAM_ID;
}


// The caller must hold the registry lock. Entries are appended; what the vector already holds
// stays.
status_t
AppRegistry::_ListLocked(const std::string& folder, std::vector<app_info>* applications)
{
	DIR* directory = opendir(folder.c_str());
	if (directory == nullptr)
		return B_NOT_ALLOWED;
	while (struct dirent* file = readdir(directory)) {
		char* end;
		long team = strtol(file->d_name, &end, 10);
		// Takes only names such as "42.app": digits, then exactly the suffix. The lock file has no
		// leading number and is passed over here.
		if (end == file->d_name || strcmp(end, kEntrySuffix) != 0 || team <= 0)
			continue;
		std::string path = _EntryPath(folder, team_id(team));
		int entry = _OpenEntry(path);
		if (entry < 0)
			continue;
		// The probe is shared so that two listers looking at the same dead entry do not take each
		// other for its owner. This process's own entry counts as held too, because a flock
		// belongs to the open file and this is a second opening.
		if (flock(entry, LOCK_SH | LOCK_NB) == 0) {
			// Nobody holds it: its application ended without unregistering.
			unlink(path.c_str());
			unlink(MessageTransport::SocketPath(folder, team_id(team)).c_str());
			close(entry);
			continue;
		}
		app_info info;
		if (_ReadEntry(entry, team_id(team), &info))
			applications->push_back(info);
		close(entry);
	}
	closedir(directory);
	return B_OK;
}


// Returns a descriptor the caller must close, or -1 for an entry to skip.
int
AppRegistry::_OpenEntry(const std::string& path)
{
	// Whatever else has been put there under an entry's name (a FIFO, a
	// link, a socket, a folder) is neither waited on nor followed.
	int entry = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
	struct stat status;
	const char* problem = nullptr;
	if (entry < 0) {
		// The entry may have been removed since readdir() named it, which is no cause for a
		// message.
		if (errno == ENOENT)
			return -1;
		problem = errno == ELOOP ? "a symbolic link"
			: errno == ENXIO     ? "a socket"
								 : strerror(errno);
	} else if (fstat(entry, &status) != 0)
		problem = strerror(errno);
	else if (!S_ISREG(status.st_mode))
		problem = S_ISFIFO(status.st_mode) ? "a FIFO"
			: S_ISDIR(status.st_mode)      ? "a folder"
										   : "not a file";
	else if (status.st_uid != getuid())
		problem = "another user's";
	if (problem == nullptr)
		return entry;
	fprintf(stderr, "vix2: skipped the roster entry %s: it is %s, not a file of this user's own\n",
		path.c_str(), problem);
	if (entry >= 0)
		close(entry);
	return -1;
}


// When this returns false, `info` may be partly filled and must not be used.
bool
AppRegistry::_ReadEntry(int entry, team_id team, app_info* info)
{
	struct stat status;
	if (fstat(entry, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0
		|| status.st_size > kMaxEntrySize)
		return false;
	std::vector<char> bytes(status.st_size);
	if (pread(entry, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
		return false;
	BMessage record;
	const char* signature;
	const char* name;
	int32 recordTeam;
	// The team inside the record must match the one in the file's name, so a copied or renamed
	// entry is rejected.
	if (record.Unflatten(bytes.data(), bytes.size()) != B_OK
		|| record.FindInt32("team", &recordTeam) != B_OK || recordTeam != team
		|| record.FindString("signature", &signature) != B_OK
		|| record.FindString("name", &name) != B_OK || record.FindInt32("port", &info->port) != B_OK
		|| record.FindInt32("thread", &info->thread) != B_OK
		|| record.FindUInt32("flags", &info->flags) != B_OK)
		return false;
	info->team = team;
	// The strings belong to `record`, so they are copied out before it goes.
	CopyText(info->signature, sizeof(info->signature), signature);
	CopyText(info->name, sizeof(info->name), name);
	return true;
}


status_t
AppRegistry::_WriteEntry(const std::string& folder, const app_info& info)
{
	BMessage record('appi');
	record.AddString("signature", info.signature);
	record.AddString("name", info.name);
	record.AddInt32("team", info.team);
	record.AddInt32("port", info.port);
	record.AddInt32("thread", info.thread);
	record.AddUInt32("flags", info.flags);
	std::vector<char> bytes(record.FlattenedSize());
	record.Flatten(bytes.data(), bytes.size());

	std::lock_guard<std::mutex> ownLock(sOwnEntryLock);
	// A process has one entry: registering again succeeds but leaves the first record as it was.
	if (sOwnEntry >= 0)
		return B_OK;
	std::string path = _EntryPath(folder, info.team);
	// Any entry under this team's name is a dead process's.
	unlink(path.c_str());
	int entry = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (entry < 0)
		return B_NOT_ALLOWED;
	// A failed or short write takes the file away again, so no partial record remains.
	if (flock(entry, LOCK_EX) != 0
		|| write(entry, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
		close(entry);
		unlink(path.c_str());
		return B_ERROR;
	}
	sOwnEntry = entry;
	sOwnEntryPath = path;
	return B_OK;
}


// Folder "/run/x" and team 42 give "/run/x/42.app", the form _ListLocked() parses back.
std::string
AppRegistry::_EntryPath(const std::string& folder, team_id team)
{
	return folder + "/" + std::to_string(team) + kEntrySuffix;
}


}
