#ifndef QUIT_SIGNALS_H
#define QUIT_SIGNALS_H

#include <pthread.h>
#include <signal.h>

#include <Messenger.h>
#include <OS.h>

// SIGINT, SIGTERM and SIGHUP ask the application to quit, as its close box
// does; a second one ends the process at once, for a quit that hangs.
// SIGPIPE is ignored, so that a write to a reader that has gone fails
// instead of ending the process. While they are watched, the thread that
// started them leaves the signals other processes send to the signal thread. SIGUSR1,
// which takes a screenshot when VIX2_SHOT is set, is otherwise answered with
// a line on how to use it instead of ending the process. The request is
// sent from the kernel's signal thread.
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
	static void _InstallShotUsage();

	BMessenger fApplication;
	bool fStarted;
	// The thread that started them takes the signals no more until Stop().
	bool fMasked;
	pthread_t fMaskedThread;
	sigset_t fPreviousMask;
};

#endif
