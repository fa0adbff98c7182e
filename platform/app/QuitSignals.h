#ifndef QUIT_SIGNALS_H
#define QUIT_SIGNALS_H

#include <signal.h>

#include <Messenger.h>
#include <OS.h>

// SIGINT and SIGTERM ask the application to quit, as its close box does;
// a second one ends the process at once, for a quit that hangs. SIGUSR1,
// which takes a screenshot when VIX2_SHOT is set, is otherwise answered with
// a line on how to use it instead of ending the process. The handlers only
// write into a pipe; a thread of its own sends the request.
class QuitSignals {
public:
	QuitSignals();
	~QuitSignals();

	// One instance at a time per process, since signals are.
	status_t Start(const BMessenger& application);
	void Stop();

	QuitSignals(const QuitSignals&) = delete;
	QuitSignals& operator=(const QuitSignals&) = delete;

private:
	static int32 _ThreadEntry(void* data);
	void _Run();
	static void _InstallShotUsage();

	BMessenger fApplication;
	int fPipe[2];
	thread_id fThread;
	struct sigaction fPreviousInterrupt;
	struct sigaction fPreviousTerminate;
};

#endif
