#ifndef VIX2_APP_H
#define VIX2_APP_H

#include <Application.h>
#include <MediaDefs.h>
#include <Messenger.h>

class BMediaRoster;
class BResourceStrings;
class BString;
class VMediaCtrlWindow;
class VRecorderControl;
class Vix2Connection;
class Vix2Consumer;

// The application object and the owner of the media graph: the chosen
// producer (one roster reference), the program's consumer node (made on the
// first choice, ended through the roster at quit) and the connection
// between them, renewed whenever the window's size or the screen changes;
// the producer's controls window while it is open; and what keeps saved
// pictures and recordings of the producer (its recorder node made with the
// consumer), which the video window's menu asks for.
class Vix2App : public BApplication {
public:
	explicit Vix2App(status_t* error);
	~Vix2App() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void ReadyToRun() override;
	void AboutRequested() override;

	// A string resource of the program, or "??" when there is none.
	const char* FindString(int32 id);
	// What main() returns once the loop has ended: 1 when the program
	// could not do its work (the media server would not start).
	int ExitCode() const { return fExitCode; }

private:
	// The alert offering to start the media server; true once it runs.
	bool _OfferToStartMediaServer();
	void _ShowSourceWindow();
	void _UseSource(BMessage* message);
	// The producer the choice names, and what to call it in an alert.
	status_t _MakeSource(
		BMediaRoster* roster, BMessage* message, media_node* outNode, BString* outName);
	// Tells the user, who chooses another source or quits.
	void _SourceFailed(const BString& name, const char* what, status_t status);
	void _OpenControls();
	void _ControlsClosed();
	status_t _Reconnect(uint32 width, uint32 height);
	// Tells the video window what its menu offers of saving and recording.
	void _TellVideoWindow();
	// A node has gone: when it is the producer, nothing of it is kept.
	void _NodeDeleted(BMessage* message);
	// The media server has gone with every node in it, the consumer and
	// its window included.
	void _MediaServerQuit();

	Vix2Consumer* fConsumer;
	media_node fProducerNode;
	media_node fConsumerNode;
	Vix2Connection* fConnection;
	VMediaCtrlWindow* fControlsWindow;
	// The controls window may close on its own thread while a request for
	// it is handled here: it is reached through the messenger only.
	BMessenger fControlsMessenger;
	// 'cqui' notices still to come from controls windows that had gone
	// when a request found them.
	int32 fStaleControlsCloses;
	int fExitCode;
	BResourceStrings* fStrings;
	VRecorderControl* fRecorderControl;
};

#endif
