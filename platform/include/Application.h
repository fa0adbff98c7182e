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
// B_READY_TO_RUN, B_ABOUT_REQUESTED, B_ARGV_RECEIVED, B_REFS_RECEIVED,
// B_APP_ACTIVATED and B_PULSE addressed to the application become calls of
// the hooks below.
//
// The application registers with the roster (be_roster) under its signature
// and becomes reachable from the user's other programs. Unless its
// "BEOS:APP_FLAGS" resource allows multiple launch, a second application of
// the same signature activates the first instead, and its constructor
// reports B_ALREADY_RUNNING.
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

	// Scripting: "Window" by index, reverse index or title hands the message
	// on to that window; counting "Window" answers how many there are.
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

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
	status_t _Register();
	BLooper* _WindowFor(BMessage* specifier, int32 form);
	void _HandOn(BMessage* message, BLooper* window);
	static int32 _PulseThread(void* data);

	std::unique_ptr<Private> fPrivate;
	status_t fInitStatus;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif
