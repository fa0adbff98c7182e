/*
 * Runs a program's application object, from claiming be_app to telling the window server that it
 * is gone. The constructor checks the signature, takes be_app, registers with the roster and
 * starts the quit signals; Run() then works the message loop in the calling thread, and
 * DispatchMessage() turns system messages into calls of the virtual hooks. Scripting messages that
 * name a window are passed to that window's looper. The window list has its own lock, changes to
 * be_app go through sApplicationLock, and the window server is reached through an atomic pointer
 * to its table of calls.
 */
#include <Application.h>

#include <ctype.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <Message.h>
#include <PropertyInfo.h>
#include <Resources.h>
#include <Roster.h>

#include "AppRegistry.h"
#include "AppResources.h"
#include "AppServerHooks.h"
#include "LooperState.h"
#include "LooperTable.h"
#include "MessageTransport.h"
#include "PlatformSettings.h"
#include "QuitSignals.h"
#include "ScriptingReplies.h"


BApplication* be_app = nullptr;
BMessenger be_app_messenger;


namespace {

// B_MIME_TYPE_LENGTH of the storage kit.
const size_t kMaxSignatureLength = 255;

// Held here whenever be_app and be_app_messenger change. The destructor takes it before the
// members go, so application_hides_cursor() cannot be left reading a deleted fPrivate.
std::mutex sApplicationLock;
// Each caller loads the pointer once into a local, so that the null check and the call use the
// same table even if it is replaced in between.
std::atomic<const BPrivate::app_server_hooks*> sServerHooks(nullptr);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// This only describes what can be asked: MessageReceived() answers the count, and
// ResolveSpecifier() passes the rest on. The empty entry ends the list.
const property_info kApplicationProperties[] = {
	{ "Window", { B_COUNT_PROPERTIES }, { B_DIRECT_SPECIFIER },
		"Returns how many windows the application has.", 0, { B_INT32_TYPE } },
	{ "Window", {}, { B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER },
		"Hands the message on to the window.", 0, {} },
	{},
};
#pragma GCC diagnostic pop


// From the program's "BEOS:APP_FLAGS" resource; without one, any number of
// instances may run.
uint32
LaunchFlags()
{
	BResources* resources = BPrivate::AppResources();
	size_t size = 0;
	const void* data
		= resources != nullptr ? resources->LoadResource('APPF', "BEOS:APP_FLAGS", &size) : nullptr;
	// The default also stands when the resource is not exactly the size of the flags, so a short
	// or long one is never copied in part.
	uint32 flags = B_MULTIPLE_LAUNCH;
	if (data != nullptr && size == sizeof(flags))
		memcpy(&flags, data, sizeof(flags));
	return flags;
}


// Cuts the name to fit, with its terminating null; size must be at least 1, because size - 1 would
// wrap around at 0.
void
ExecutableName(char* name, size_t size)
{
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	// readlink() writes no terminating null, which is why one byte was kept back. On failure
	// length is -1, and the name comes out empty.
	path[length > 0 ? length : 0] = '\0';
	const char* slash = strrchr(path, '/');
	const char* leaf = slash != nullptr ? slash + 1 : path;
	size_t leafLength = std::min(strlen(leaf), size - 1);
	memcpy(name, leaf, leafLength);
	name[leafLength] = '\0';
}


// "application/" and a subtype of MIME token characters.
bool
IsValidSignature(const char* signature)
{
	static const char kPrefix[] = "application/";
	// The prefix may be in upper or lower case. The sizeof minus 1 leaves out the terminating
	// null, so 12 characters are compared.
	if (signature == nullptr || strlen(signature) > kMaxSignatureLength
		|| strncasecmp(signature, kPrefix, sizeof(kPrefix) - 1) != 0)
		return false;
	const char* subtype = signature + sizeof(kPrefix) - 1;
	if (*subtype == '\0')
		return false;
	for (const char* c = subtype; *c != '\0'; c++) {
		// Unsigned, so that bytes from 0x80 up are refused by the upper bound whether or not char
		// is signed. "application/x-demo" passes, while "application/a/b" fails at its second
		// slash.
		unsigned char character = (unsigned char)*c;
		if (character <= ' ' || character >= 0x7f || strchr("()<>@,;:\\\"/[]?=", character))
			return false;
	}
	return true;
}

}


namespace BPrivate {


void
set_app_server_hooks(const app_server_hooks* hooks)
{
	sServerHooks.store(hooks);
}


bool
application_hides_cursor()
{
	std::lock_guard<std::mutex> lock(sApplicationLock);
	return be_app != nullptr && be_app->IsCursorHidden();
}


}


struct BApplication::Private {
	std::string signature;
	// Set only once the roster has taken the entry; the destructor calls Unregister() for no other
	// object.
	bool registered = false;
	// This object was the process's application and may have talked to
	// other programs.
	bool ownsTransport = false;
	bool readyToRunCalled = false;
	bool launching = true;
	// Atomic because the window server may ask for it through application_hides_cursor() from a
	// thread of its own.
	std::atomic<bool> cursorHidden { false };

	// A looper's lock may be held when this one is taken, as in _QuitAllWindows(). Waiting for a
	// looper while holding this one would reverse that order and could deadlock.
	mutable std::mutex windowLock;
	// In the order the windows were added, which is also the order of the indices in WindowAt()
	// and in scripting.
	std::vector<std::pair<BWindow*, BLooper*>> windows;

	// Never counts pulses: a release wakes the thread for a new rate, and deleting the semaphore
	// ends it.
	sem_id pulseSem = -1;
	thread_id pulseThread = -1;
	std::atomic<bigtime_t> pulseRate { 0 };
	// True from the posting of a B_PULSE until its dispatch.
	std::atomic<bool> pulsePending { false };

	QuitSignals quitSignals;
};


BApplication::BApplication(const char* signature)
	: BApplication(signature, nullptr)
{
}


BApplication::BApplication(const char* signature, status_t* error)
	: BLooper(signature),
	  fPrivate(std::make_unique<Private>()),
	  fInitStatus(B_OK)
{
	// A setting the stand-in cannot honour ends the program here, before
	// anything has started.
	PlatformSettings::Current();
	// An object that fails here or at the be_app check below never sets ownsTransport or
	// registered, so its destructor leaves the process's transport and roster entry alone.
	if (!IsValidSignature(signature))
		fInitStatus = B_BAD_VALUE;
	else {
		fPrivate->signature = signature;
		std::lock_guard<std::mutex> lock(sApplicationLock);
		if (be_app != nullptr)
			fInitStatus = B_ALREADY_RUNNING;
		else {
			be_app = this;
			be_app_messenger = BMessenger(this);
		}
	}
	// Called after the block above has released sApplicationLock, because _Register() takes that
	// lock again when another instance is running.
	if (fInitStatus == B_OK)
		fInitStatus = _Register();
	if (fInitStatus == B_OK)
		fPrivate->quitSignals.Start(BMessenger(this));
	// A write past the file-size limit (ulimit -f) fails with
	// B_FILE_TOO_LARGE, as a full disk does, instead of ending the program
	// in the middle of a recording.
	if (fInitStatus == B_OK)
		signal(SIGXFSZ, SIG_IGN);
	if (error != nullptr)
		*error = fInitStatus;
}


// Fails only with B_ALREADY_RUNNING; any other error is printed and the program carries on
// unregistered.
status_t
BApplication::_Register()
{
	app_info info;
	info.thread = find_thread(nullptr);
	info.team = getpid();
	info.port = _Port();
	info.flags = LaunchFlags();
	snprintf(info.signature, sizeof(info.signature), "%s", fPrivate->signature.c_str());
	ExecutableName(info.name, sizeof(info.name));

	team_id running = -1;
	// Set ahead of Register(), which makes the process reachable, so that the destructor shuts the
	// transport down even if registering fails.
	fPrivate->ownsTransport = true;
	status_t status = BPrivate::AppRegistry::Register(info, &running);
	if (status == B_ALREADY_RUNNING) {
		// The instance that runs already is brought forward in place of this one, and be_app is
		// given up because this object will not run.
		be_roster->ActivateApp(running);
		std::lock_guard<std::mutex> lock(sApplicationLock);
		be_app = nullptr;
		be_app_messenger = BMessenger();
		return B_ALREADY_RUNNING;
	}
	if (status != B_OK) {
		// The program still runs, only other programs cannot see it.
		fprintf(stderr, "vix2: %s is not registered with the roster: %s\n", info.signature,
			strerror(status));
		return B_OK;
	}
	fPrivate->registered = true;
	return B_OK;
}


// The order matters: signals stop first, so that no more quit requests come from them, and the
// pulse thread is waited for before the members go, since it uses fPrivate and posts to this
// object.
BApplication::~BApplication()
{
	fPrivate->quitSignals.Stop();
	if (fPrivate->registered)
		BPrivate::AppRegistry::Unregister();
	if (fPrivate->ownsTransport)
		BPrivate::MessageTransport::Default().Shutdown();
	if (fPrivate->pulseThread >= 0) {
		// Deleting the semaphore wakes the pulse thread, which then ends.
		delete_sem(fPrivate->pulseSem);
		status_t result;
		wait_for_thread(fPrivate->pulseThread, &result);
	}
	bool wasCurrent;
	{
		std::lock_guard<std::mutex> lock(sApplicationLock);
		// False for a second application object that was refused; deleting that one must not clear
		// be_app or stop the window server.
		wasCurrent = be_app == this;
		if (wasCurrent) {
			be_app = nullptr;
			be_app_messenger = BMessenger();
		}
	}
	// The window server goes with the application it served.
	const BPrivate::app_server_hooks* hooks = sServerHooks.load();
	if (wasCurrent && hooks != nullptr && hooks->application_deleted != nullptr)
		hooks->application_deleted();
}


status_t
BApplication::InitCheck() const
{
	return fInitStatus;
}


const char*
BApplication::Signature() const
{
	return fInitStatus == B_OK ? fPrivate->signature.c_str() : nullptr;
}


// Blocks until the loop ends, then returns the calling thread's id; an error code means that the
// loop never started. No thread is spawned.
thread_id
BApplication::Run()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fRunning)
		return B_ALREADY_RUNNING;

	thread_id thread = find_thread(nullptr);
	// Set before the loop starts, because Quit() compares the caller with fThread to tell whether
	// it runs inside the loop.
	fThread = thread;
	fState->SetThread(thread);
	fRunning = true;

	// Ahead of anything posted before the loop ran.
	BMessage* ready = new (std::nothrow) BMessage(B_READY_TO_RUN);
	// Without memory, or when the post fails, the loop still runs but this message is missing. A
	// failed post leaves the message with the caller, hence the delete.
	if (ready != nullptr) {
		ready->_SetDelivery(_Token(), BMessage::ReplyAddress(), nullptr);
		if (fState->PostFirst(ready) != B_OK)
			delete ready;
	}

	// The caller holds the looper's lock up to here; it is let go so that the loop and other
	// threads can take it.
	Unlock();
	_Loop();
	// The loop returns locked; the object lives on until its owner deletes
	// it, but takes no more messages.
	BPrivate::LooperState::DeleteList(fState->Close());
	fState->SetThread(-1);
	Unlock();
	return thread;
}


void
BApplication::Quit()
{
	// Before the loop runs or from its own thread, the flag is enough. Any other thread posts a
	// message instead and returns without waiting for the loop to end.
	if (!fRunning || find_thread(nullptr) == fThread) {
		fTerminating = true;
		return;
	}
	BMessage* quit = new (std::nothrow) BMessage(B_QUIT_REQUESTED);
	if (quit == nullptr)
		return;
	quit->fQuitLoop = true;
	if (fState->Post(quit) != B_OK)
		delete quit;
}


bool
BApplication::QuitRequested()
{
	return _QuitAllWindows(false);
}


// Asks the windows in turn, or with force closes them unasked. The first refusal stops the round,
// but windows that agreed earlier are already closed: if the second of three refuses, the first is
// gone and the third was not asked.
bool
BApplication::_QuitAllWindows(bool force)
{
	// A copy, so that windowLock is free while a looper's lock is awaited. Windows added after
	// this point are not asked.
	std::vector<std::pair<BWindow*, BLooper*>> windows;
	{
		std::lock_guard<std::mutex> lock(fPrivate->windowLock);
		windows = fPrivate->windows;
	}
	for (const auto& [window, looper] : windows) {
		// Safe on a window that has gone meanwhile, and without a member call
		// that a sanitizer would check against the freed object.
		if (_LockLooper(looper, B_INFINITE_TIMEOUT) != B_OK)
			continue;
		// The window may have been taken off the list between the copy and the lock, so the list
		// is searched again now that its looper is held.
		bool registered;
		{
			std::lock_guard<std::mutex> lock(fPrivate->windowLock);
			registered = false;
			for (const auto& entry : fPrivate->windows)
				registered |= entry.first == window;
		}
		if (!registered) {
			looper->Unlock();
			continue;
		}
		if (!force && !looper->QuitRequested()) {
			looper->Unlock();
			return false;
		}
		// Quit() takes the held lock with it, so this path has no Unlock().
		looper->Quit();
	}
	return true;
}


void
BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
		case B_READY_TO_RUN:
			if (!fPrivate->readyToRunCalled) {
				fPrivate->readyToRunCalled = true;
				// Cleared before the hook, so IsLaunching() is already false inside ReadyToRun().
				fPrivate->launching = false;
				ReadyToRun();
			}
			break;
		case B_ABOUT_REQUESTED:
			AboutRequested();
			break;
		case B_APP_ACTIVATED: {
			bool active = true;
			message->FindBool("active", &active);
			const BPrivate::app_server_hooks* hooks = sServerHooks.load();
			// The server brings the window forward before the application's own hook runs.
			if (active && hooks != nullptr && hooks->activate_application != nullptr)
				hooks->activate_application();
			AppActivated(active);
			break;
		}
		case B_PULSE:
			// Cleared before the hook, so that the next pulse can be queued while a slow Pulse()
			// is still working.
			fPrivate->pulsePending.store(false);
			Pulse();
			break;
		case B_REFS_RECEIVED:
			RefsReceived(message);
			break;
		case B_ARGV_RECEIVED: {
			// The pointers lead into the message's own strings and hold only while it lives;
			// ArgvReceived() must copy what it wants to keep.
			std::vector<char*> argv;
			const char* argument;
			for (int32 i = 0; message->FindString("argv", i, &argument) == B_OK; i++)
				argv.push_back(const_cast<char*>(argument));
			if (!argv.empty()) {
				// The closing null is not counted: two arguments make three entries and an argc of
				// 2. A message without arguments does not reach the hook.
				argv.push_back(nullptr);
				ArgvReceived((int32)argv.size() - 1, argv.data());
			}
			break;
		}
		default:
			BLooper::DispatchMessage(message, handler);
			break;
	}
}


void
BApplication::MessageReceived(BMessage* message)
{
	int32 index;
	BMessage specifier;
	int32 form;
	const char* property;
	// The counterpart of ResolveSpecifier(), which returns this object for a direct count of
	// "Window".
	if (message->what == B_COUNT_PROPERTIES
		&& message->GetCurrentSpecifier(&index, &specifier, &form, &property) == B_OK
		&& form == B_DIRECT_SPECIFIER && property != nullptr && strcmp(property, "Window") == 0) {
		BMessage reply(B_REPLY);
		reply.AddInt32("result", CountWindows());
		reply.AddInt32("error", B_OK);
		message->SendReply(&reply);
		return;
	}
	BLooper::MessageReceived(message);
}


// #pragma mark - scripting


BHandler*
BApplication::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	if (property == nullptr || strcmp(property, "Window") != 0)
		return BLooper::ResolveSpecifier(message, index, specifier, what, property);
	if (what == B_DIRECT_SPECIFIER && message->what == B_COUNT_PROPERTIES)
		return this;

	// A direct specifier with any command but the count also ends up here, finds no window and
	// gets the error reply.
	BLooper* window = _WindowFor(specifier, what);
	if (window == nullptr) {
		BPrivate::ReplyNotUnderstood(message, B_BAD_INDEX, "There is no such window");
		return nullptr;
	}
	// The window's own specifier is taken off, so that the window goes on with the next one. The
	// null result then tells the looper that there is no handler here to dispatch to.
	message->PopSpecifier();
	_HandOn(message, window);
	return nullptr;
}


status_t
BApplication::GetSupportedSuites(BMessage* data)
{
	if (data == nullptr)
		return B_BAD_VALUE;
	status_t status = BLooper::GetSupportedSuites(data);
	if (status != B_OK)
		return status;
	return BPrivate::AddSuite(data, "suite/vnd.Be-application", kApplicationProperties);
}


// The result is a bare pointer and windowLock is released on return, so the window may go at any
// time; _HandOn() looks it up in the table before using it.
BLooper*
BApplication::_WindowFor(BMessage* specifier, int32 form)
{
	std::lock_guard<std::mutex> lock(fPrivate->windowLock);
	const auto& windows = fPrivate->windows;
	int32 index;
	const char* name;
	switch (form) {
		case B_INDEX_SPECIFIER:
		case B_REVERSE_INDEX_SPECIFIER:
			if (specifier->FindInt32("index", &index) != B_OK)
				return nullptr;
			// Counts from the end: with three windows, 0 becomes 2 and 2 becomes 0, while 3
			// becomes -1 and is refused below.
			if (form == B_REVERSE_INDEX_SPECIFIER)
				index = (int32)windows.size() - 1 - index;
			if (index < 0 || index >= (int32)windows.size())
				return nullptr;
			return windows[index].second;
		case B_NAME_SPECIFIER:
			if (specifier->FindString("name", &name) != B_OK)
				return nullptr;
			// The first window added wins when several share a title.
			for (const auto& entry : windows) {
				// A window's looper carries its title.
				if (BPrivate::LooperTable::Find(entry.second) && entry.second->Name() != nullptr
					&& strcmp(entry.second->Name(), name) == 0)
					return entry.second;
			}
			return nullptr;
		default:
			return nullptr;
	}
}


void
BApplication::_HandOn(BMessage* message, BLooper* window)
{
	// The window's thread resolves the rest of the specifiers; whoever waits
	// for a reply waits on.
	std::shared_ptr<BPrivate::LooperState> state = BPrivate::LooperTable::Find(window);
	if (!state || message != CurrentMessage())
		return;
	// Detaching takes the message from this looper, which would otherwise delete it after the
	// dispatch. Post() owns it on success; on failure it is deleted here.
	BMessage* handedOn = DetachCurrentMessage();
	handedOn->fTargetToken = window->_Token();
	if (state->Post(handedOn) != B_OK)
		delete handedOn;
}


void
BApplication::ReadyToRun()
{
}


// Called in the loop's thread, not in the pulse thread, which only posts the message.
void
BApplication::Pulse()
{
}


void
BApplication::ArgvReceived(int32 /*argc*/, char** /*argv*/)
{
}


void
BApplication::RefsReceived(BMessage* /*message*/)
{
}


void
BApplication::AboutRequested()
{
}


void
BApplication::AppActivated(bool /*active*/)
{
}


// #pragma mark - cursor


void
BApplication::ShowCursor()
{
	fPrivate->cursorHidden.store(false);
	const BPrivate::app_server_hooks* hooks = sServerHooks.load();
	if (hooks != nullptr && hooks->show_cursor != nullptr)
		hooks->show_cursor();
}


void
BApplication::HideCursor()
{
	// Stored before the table is loaded: a server that installs its table and then asks
	// application_hides_cursor() either gets the call or sees the flag.
	fPrivate->cursorHidden.store(true);
	const BPrivate::app_server_hooks* hooks = sServerHooks.load();
	if (hooks != nullptr && hooks->hide_cursor != nullptr)
		hooks->hide_cursor();
}


void
BApplication::ObscureCursor()
{
	// Nothing is remembered here, unlike in HideCursor(); without a server the request is lost.
	const BPrivate::app_server_hooks* hooks = sServerHooks.load();
	if (hooks != nullptr && hooks->obscure_cursor != nullptr)
		hooks->obscure_cursor();
}


BResources*
BApplication::AppResources()
{
	return BPrivate::AppResources();
}


bool
BApplication::IsCursorHidden() const
{
	return fPrivate->cursorHidden.load();
}


void
BApplication::SetCursor(const void* cursor)
{
	const BPrivate::app_server_hooks* hooks = sServerHooks.load();
	if (hooks != nullptr && hooks->set_cursor != nullptr)
		hooks->set_cursor(cursor);
}


// #pragma mark - windows


int32
BApplication::CountWindows() const
{
	std::lock_guard<std::mutex> lock(fPrivate->windowLock);
	return (int32)fPrivate->windows.size();
}


BWindow*
BApplication::WindowAt(int32 index) const
{
	// The lock covers only the look-up; it does not keep the returned window alive.
	std::lock_guard<std::mutex> lock(fPrivate->windowLock);
	if (index < 0 || index >= (int32)fPrivate->windows.size())
		return nullptr;
	return fPrivate->windows[index].first;
}


void
BApplication::_AddWindow(BWindow* window, BLooper* looper)
{
	if (window == nullptr || looper == nullptr)
		return;
	std::lock_guard<std::mutex> lock(fPrivate->windowLock);
	// One entry per window, so adding it again changes neither the count nor the order.
	for (const auto& entry : fPrivate->windows) {
		if (entry.first == window)
			return;
	}
	fPrivate->windows.emplace_back(window, looper);
}


void
BApplication::_RemoveWindow(BWindow* window)
{
	std::lock_guard<std::mutex> lock(fPrivate->windowLock);
	auto& windows = fPrivate->windows;
	for (auto entry = windows.begin(); entry != windows.end(); entry++) {
		if (entry->first == window) {
			// Later windows move down by one index. A window that is not listed is ignored.
			windows.erase(entry);
			return;
		}
	}
}


bool
BApplication::IsLaunching() const
{
	return fPrivate->launching;
}


// #pragma mark - pulse


void
BApplication::SetPulseRate(bigtime_t rate)
{
	if (fInitStatus != B_OK || rate < 0)
		return;
	// Stored before the release below, so that the woken thread reads the new rate.
	fPrivate->pulseRate.store(rate);
	if (fPrivate->pulseThread < 0) {
		// The thread is started by the first rate above zero. A later zero keeps it, asleep until
		// the next change.
		if (rate == 0)
			return;
		fPrivate->pulseSem = create_sem(0, "pulse");
		if (fPrivate->pulseSem < 0)
			return;
		fPrivate->pulseThread = spawn_thread(_PulseThread, "pulse", B_NORMAL_PRIORITY, this);
		if (fPrivate->pulseThread < 0 || resume_thread(fPrivate->pulseThread) != B_OK) {
			delete_sem(fPrivate->pulseSem);
			fPrivate->pulseSem = -1;
			fPrivate->pulseThread = -1;
		}
		return;
	}
	// Wake the pulse thread so that it picks up the new rate at once.
	release_sem(fPrivate->pulseSem);
}


// The wait on the semaphore is the clock. A timeout means a pulse is due, a successful acquire
// means the rate has changed, and B_BAD_SEM_ID means the destructor deleted the semaphore. A rate
// of 500000 microseconds gives up to two pulses a second; zero waits without a timeout.
int32
BApplication::_PulseThread(void* data)
{
	BApplication* application = static_cast<BApplication*>(data);
	Private* state = application->fPrivate.get();
	while (true) {
		bigtime_t rate = state->pulseRate.load();
		status_t status = rate > 0 ? acquire_sem_etc(state->pulseSem, 1, B_RELATIVE_TIMEOUT, rate)
								   : acquire_sem(state->pulseSem);
		if (status == B_BAD_SEM_ID)
			break;
		// One pulse at a time: a busy loop is not flooded with them.
		if (status == B_TIMED_OUT && !state->pulsePending.exchange(true)) {
			// Only the dispatch clears the flag otherwise, so after a failed post no pulse would
			// ever follow.
			if (application->PostMessage(B_PULSE) != B_OK)
				state->pulsePending.store(false);
		}
	}
	return B_OK;
}
