#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <memory>

#include <AppDefs.h>
#include <Looper.h>
#include <Messenger.h>

class BResources;
class BWindow;

// The application object: a looper whose loop runs in the thread that calls
// Run(), reachable as be_app. There is one at a time in a process.
//
// B_READY_TO_RUN, B_ABOUT_REQUESTED, B_ARGV_RECEIVED, B_REFS_RECEIVED and
// B_PULSE addressed to the application become calls of the hooks below.
class BApplication : public BLooper {
public:
	// The signature must be a MIME type "application/..."; otherwise, or
	// when another application object exists, the status says so and the
	// object can only be destroyed.
	explicit BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	~BApplication() override;

	status_t InitCheck() const;
	const char* Signature() const;

	// Runs the loop in the calling thread until the application quits.
	thread_id Run() override;
	// From another thread this only asks the loop to end; the object stays
	// until its owner destroys it.
	void Quit() override;
	// Asks every window, each locked in turn, and quits each one that
	// agrees; true when all have quit.
	bool QuitRequested() override;

	virtual void ReadyToRun();
	virtual void Pulse();
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void RefsReceived(BMessage* message);
	virtual void AboutRequested();
	virtual void AppActivated(bool active);
	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;

	void ShowCursor();
	void HideCursor();
	void ObscureCursor();
	// The running program's own resources, read once; owned by the
	// platform, never deleted by the caller. Null when it carries none.
	static BResources* AppResources();

	bool IsCursorHidden() const;
	void SetCursor(const void* cursor);

	int32 CountWindows() const;
	BWindow* WindowAt(int32 index) const;

	bool IsLaunching() const;
	void SetPulseRate(bigtime_t rate);

private:
	friend class BWindow;
	struct Private;

	// The window kit registers each window with the looper that runs it.
	void _AddWindow(BWindow* window, BLooper* looper);
	void _RemoveWindow(BWindow* window);
	bool _QuitAllWindows(bool force);
	static int32 _PulseThread(void* data);

	std::unique_ptr<Private> fPrivate;
	status_t fInitStatus;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif
