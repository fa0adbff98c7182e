#include <Application.h>

#include <ctype.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <Message.h>

#include "AppResources.h"
#include "AppServerHooks.h"
#include "LooperState.h"


BApplication* be_app = nullptr;
BMessenger be_app_messenger;


namespace {

// B_MIME_TYPE_LENGTH of the storage kit.
const size_t kMaxSignatureLength = 255;

std::mutex sApplicationLock;
std::atomic<const BPrivate::app_server_hooks*> sServerHooks(nullptr);


// "application/" and a subtype of MIME token characters.
bool
IsValidSignature(const char* signature)
{
	static const char kPrefix[] = "application/";
	if (signature == nullptr || strlen(signature) > kMaxSignatureLength
		|| strncasecmp(signature, kPrefix, sizeof(kPrefix) - 1) != 0)
		return false;
	const char* subtype = signature + sizeof(kPrefix) - 1;
	if (*subtype == '\0')
		return false;
	for (const char* c = subtype; *c != '\0'; c++) {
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
	bool readyToRunCalled = false;
	bool launching = true;
	std::atomic<bool> cursorHidden { false };

	mutable std::mutex windowLock;
	std::vector<std::pair<BWindow*, BLooper*>> windows;

	sem_id pulseSem = -1;
	thread_id pulseThread = -1;
	std::atomic<bigtime_t> pulseRate { 0 };
	std::atomic<bool> pulsePending { false };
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
	if (error != nullptr)
		*error = fInitStatus;
}


BApplication::~BApplication()
{
	if (fPrivate->pulseThread >= 0) {
		// Deleting the semaphore wakes the pulse thread, which then ends.
		delete_sem(fPrivate->pulseSem);
		status_t result;
		wait_for_thread(fPrivate->pulseThread, &result);
	}
	bool wasCurrent;
	{
		std::lock_guard<std::mutex> lock(sApplicationLock);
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


thread_id
BApplication::Run()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fRunning)
		return B_ALREADY_RUNNING;

	thread_id thread = find_thread(nullptr);
	fThread = thread;
	fState->SetThread(thread);
	fRunning = true;

	// Ahead of anything posted before the loop ran.
	BMessage* ready = new (std::nothrow) BMessage(B_READY_TO_RUN);
	if (ready != nullptr) {
		ready->_SetDelivery(_Token(), BMessage::ReplyAddress(), nullptr);
		if (fState->PostFirst(ready) != B_OK)
			delete ready;
	}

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


bool
BApplication::_QuitAllWindows(bool force)
{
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
				fPrivate->launching = false;
				ReadyToRun();
			}
			break;
		case B_ABOUT_REQUESTED:
			AboutRequested();
			break;
		case B_PULSE:
			fPrivate->pulsePending.store(false);
			Pulse();
			break;
		case B_REFS_RECEIVED:
			RefsReceived(message);
			break;
		case B_ARGV_RECEIVED: {
			std::vector<char*> argv;
			const char* argument;
			for (int32 i = 0; message->FindString("argv", i, &argument) == B_OK; i++)
				argv.push_back(const_cast<char*>(argument));
			if (!argv.empty()) {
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
	BLooper::MessageReceived(message);
}


void
BApplication::ReadyToRun()
{
}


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
	fPrivate->cursorHidden.store(true);
	const BPrivate::app_server_hooks* hooks = sServerHooks.load();
	if (hooks != nullptr && hooks->hide_cursor != nullptr)
		hooks->hide_cursor();
}


void
BApplication::ObscureCursor()
{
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
	fPrivate->pulseRate.store(rate);
	if (fPrivate->pulseThread < 0) {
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
			if (application->PostMessage(B_PULSE) != B_OK)
				state->pulsePending.store(false);
		}
	}
	return B_OK;
}
