#include "Vix2App.h"

#include <string.h>

#include <Alert.h>
#include <Invoker.h>
#include <MediaAddOn.h>
#include <MediaRoster.h>
#include <MediaTheme.h>
#include <Message.h>
#include <Messenger.h>
#include <ParameterWeb.h>
#include <ResourceStrings.h>
#include <String.h>
#include <TypeConstants.h>
#include <View.h>

#include "VMediaCtrlWindow.h"
#include "VNodeSelectWindow.h"
#include "VRecorderControl.h"
#include "VUtility.h"
#include "Vix2.h"
#include "Vix2Connection.h"
#include "Vix2Consumer.h"
#include "Vix2Window.h"

namespace {

const uint32 kSourceChosen = 'hoge';
const uint32 kWindowResized = '_wrs';
const uint32 kOpenControls = 'copn';
const uint32 kControlsClosed = 'cqui';
const uint32 kSavePicture = 'psav';
const uint32 kToggleRecording = 'rtog';
const uint32 kKeepingState = 'kpst';
// The answer of the alert about a source that failed: "which" is the
// button.
const uint32 kSourceFailureAnswered = 'sfan';
const int32 kQuitButton = 0;

const int32 kServerAlertText = 1001;
const int32 kServerAlertQuit = 1002;
const int32 kServerAlertStart = 1003;

// Not among the string resources, whose table other tools read as it is.
const char* const kServerQuitText
	= "The Media Server has quit, and the video with it.  Vix2 has to quit as well.";
const char* const kServerNotStartedText = "The Media Server could not be started.";
// BAlert::Go() returns the index of the pressed button, counted from 0: quitting is 0, starting
// the server 1.
const int32 kStartServerButton = 1;


// Why a source failed, as a user would say it; the platform's own text
// where that says it already.
BString
SourceFailureReason(status_t status)
{
	switch (status) {
		case B_TIMED_OUT:
			return "No data arrived";
		case B_MEDIA_BAD_FORMAT:
			return "It holds no video that can be shown";
		case B_BAD_DATA:
			return "Its video does not decode";
		case B_BUSY:
			return "It is in use by another program";
		case B_DEV_NOT_READY:
			return "The device is not ready";
		case B_MEDIA_ADDON_FAILED:
		case B_BAD_VALUE:
			return "It is not installed any more";
		case B_ERROR:
			return "It has no video output to connect";
		case B_NAME_NOT_FOUND:
			return "No video input is running";
		default:
			return strerror(status);
	}
}

}


Vix2App::Vix2App(status_t* error)
	: BApplication(kSignature, error),
	  fConsumer(nullptr),
	  fProducerNode(media_node::null),
	  fConsumerNode(media_node::null),
	  fConnection(nullptr),
	  fControlsWindow(nullptr),
	  fStaleControlsCloses(0),
	  fExitCode(0),
	  fStrings(new BResourceStrings()),
	  fRecorderControl(new VRecorderControl(BMessenger(this)))
{
}


Vix2App::~Vix2App()
{
	delete fRecorderControl;
	delete fStrings;
	// A second disconnection of the same pair after QuitRequested(); the
	// roster refuses it.
	delete fConnection;
}


const char*
Vix2App::FindString(int32 id)
{
	// The text belongs to fStrings, so a caller may read it while the application lives but must
	// not free it.
	const char* text = fStrings->FindString(id);
	return text != nullptr ? text : "??";
}


void
Vix2App::ReadyToRun()
{
	status_t error = B_OK;
	BMediaRoster* roster = BMediaRoster::Roster(&error);
	if (error == B_MEDIA_SYSTEM_FAILURE) {
		if (!_OfferToStartMediaServer()) {
			PostMessage(B_QUIT_REQUESTED);
			return;
		}
	} else if (roster == nullptr || error != B_OK) {
		PostMessage(B_QUIT_REQUESTED);
		return;
	}

	_ShowSourceWindow();
}


void
Vix2App::_ShowSourceWindow()
{
	BPoint location = VUtility::StandardWindowLocation();
	// Once the video window is there, giving up the choice keeps it.
	VNodeSelectWindow* window
		= new VNodeSelectWindow(BRect(location, location), "Select Node", fConsumer == nullptr);
	window->Show();
}


bool
Vix2App::_OfferToStartMediaServer()
{
	BAlert* alert
		= new BAlert(B_EMPTY_STRING, FindString(kServerAlertText), FindString(kServerAlertQuit),
			FindString(kServerAlertStart), nullptr, B_WIDTH_FROM_LABEL, B_WARNING_ALERT);
	if (alert->Go() != kStartServerButton)
		return false;
	status_t error = launch_media_server(0);
	if (error == B_OK) {
		BMediaRoster* roster = BMediaRoster::Roster(&error);
		if (roster != nullptr && error == B_OK)
			return true;
	}
	// Asked to start it, the user hears that it did not, and the program
	// ends as having failed.
	BAlert* failed = new BAlert(B_EMPTY_STRING, kServerNotStartedText, FindString(kServerAlertQuit),
		nullptr, nullptr, B_WIDTH_FROM_LABEL, B_STOP_ALERT);
	failed->Go();
	fExitCode = 1;
	return false;
}


void
Vix2App::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kSourceChosen:
			_UseSource(message);
			break;

		case kWindowResized: {
			int32 width;
			int32 height;
			if (message->FindInt32("width", &width) != B_OK
				|| message->FindInt32("height", &height) != B_OK) {
				break;
			}
			_Reconnect(uint32(width), uint32(height));
			break;
		}

		case B_SCREEN_CHANGED:
			_Reconnect(0, 0);
			break;

		case kOpenControls:
			_OpenControls();
			break;

		case kControlsClosed:
			_ControlsClosed();
			break;

		case B_MEDIA_SERVER_QUIT:
			_MediaServerQuit();
			break;

		case B_MEDIA_NODE_DELETED:
			_NodeDeleted(message);
			break;

		case kSavePicture:
			fRecorderControl->SavePicture();
			break;

		case kToggleRecording:
			fRecorderControl->ToggleRecording();
			_TellVideoWindow();
			break;
		case kSourceFailureAnswered: {
			int32 which = kQuitButton;
			message->FindInt32("which", &which);
			if (which == kQuitButton)
				PostMessage(B_QUIT_REQUESTED);
			else
				_ShowSourceWindow();
			break;
		}

		default:
			// The recorder's news; the application answers nothing else.
			if (fRecorderControl->HandleMessage(message))
				_TellVideoWindow();
			break;
	}
}


bool
Vix2App::QuitRequested()
{
	// A recording is ended, and waited for, while its source still runs.
	media_node recorder = fRecorderControl->Node();
	fRecorderControl->Quit();
	if (fConnection != nullptr)
		fConnection->Disconnect();

	status_t error = B_OK;
	BMediaRoster* roster = BMediaRoster::Roster(&error);
	if (roster != nullptr && error == B_OK) {
		roster->ReleaseNode(fProducerNode);
		roster->ReleaseNode(fConsumerNode);
		roster->ReleaseNode(recorder);
	}
	return BApplication::QuitRequested();
}


void
Vix2App::_UseSource(BMessage* message)
{
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster == nullptr)
		return;

	BString name;
	media_node node;
	status_t status = _MakeSource(roster, message, &node, &name);
	if (status != B_OK) {
		// What was shown before goes on.
		_SourceFailed(name, "could not be opened", status);
		return;
	}

	if (fConsumer == nullptr) {
		fConsumer = new Vix2Consumer(639.0f, 479.0f);
		roster->RegisterNode(fConsumer);
		fConsumerNode = fConsumer->Node();
		fRecorderControl->Init();
	}

	// A recording of the source before ends, properly, while it is there.
	fRecorderControl->SetProducer(node);
	delete fConnection;
	fConnection = nullptr;
	roster->StopWatching(BMessenger(this), fProducerNode, B_MEDIA_NODE_DELETED);
	roster->ReleaseNode(fProducerNode);
	fProducerNode = node;
	// A source deleted under the program is no longer offered to keep.
	roster->StartWatching(BMessenger(this), fProducerNode, B_MEDIA_NODE_DELETED);
	// The window knows what it can keep before its first picture shows, so
	// that a menu opened at once offers it.
	_TellVideoWindow();
	status = _Reconnect(639, 479);
	if (status != B_OK)
		_SourceFailed(name, "could not be connected", status);
}


status_t
Vix2App::_MakeSource(BMediaRoster* roster, BMessage* message, media_node* outNode, BString* outName)
{
	const void* data = nullptr;
	ssize_t size = 0;
	if (message->FindData("dormant_node_info", B_RAW_TYPE, &data, &size) != B_OK) {
		*outName = "The video input";
		status_t status = roster->GetVideoInput(outNode);
		live_node_info info;
		if (status == B_OK && roster->GetLiveNodeInfo(*outNode, &info) == B_OK
			&& info.name[0] != '\0') {
			*outName = info.name;
		}
		return status;
	}
	// Only a whole record is taken for one.
	*outName = "The chosen source";
	if (size != ssize_t(sizeof(dormant_node_info)))
		return B_BAD_VALUE;
	dormant_node_info info;
	memcpy(&info, data, sizeof(info));
	info.name[sizeof(info.name) - 1] = '\0';
	if (info.name[0] != '\0')
		*outName = info.name;
	return roster->InstantiateDormantNode(info, outNode, B_FLAVOR_IS_LOCAL);
}


void
Vix2App::_SourceFailed(const BString& name, const char* what, status_t status)
{
	BString text;
	text << name << " " << what << ": " << SourceFailureReason(status) << ".";
	BAlert* alert = new BAlert(B_EMPTY_STRING, text.String(), "Quit", "Choose Another Source",
		nullptr, B_WIDTH_FROM_LABEL, B_WARNING_ALERT);
	// Asynchronous: the picture, if there is one, goes on meanwhile.
	alert->Go(new BInvoker(new BMessage(kSourceFailureAnswered), this));
}


void
Vix2App::_OpenControls()
{
	if (fControlsWindow != nullptr) {
		// Locking through the messenger proves that the window still exists; only then may the
		// pointer be used, and the lock keeps the window alive until Unlock().
		if (fControlsMessenger.LockTarget()) {
			fControlsWindow->Activate(true);
			fControlsWindow->Unlock();
			return;
		}
		// It has closed and its 'cqui' is on its way: a new one is opened.
		fControlsWindow = nullptr;
		fStaleControlsCloses++;
	}

	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster == nullptr)
		return;
	BParameterWeb* web = nullptr;
	if (roster->GetParameterWebFor(fProducerNode, &web) < 0 || web == nullptr)
		return;
	// The view takes the web; without a view there is nothing to show, as
	// for a producer without controls.
	BView* view = BMediaTheme::ViewFor(web, nullptr, nullptr);
	if (view == nullptr)
		return;

	BRect frame = view->Bounds();
	frame.OffsetBy(VUtility::StandardWindowLocation());
	fControlsWindow = new VMediaCtrlWindow(frame, this, view, fProducerNode);
	// The messenger and the watch are set up before Show(), since from then on the window runs in
	// its own thread and may close at any moment.
	fControlsMessenger = BMessenger(fControlsWindow);
	roster->StartWatching(fControlsMessenger, fProducerNode, B_MEDIA_WEB_CHANGED);
	fControlsWindow->Show();
}


void
Vix2App::_ControlsClosed()
{
	// Example: window A has closed when a request comes, so the count goes from 0 to 1 and window
	// B opens. A's late notice only takes the count back to 0; B's own notice then finds 0 and
	// clears the pointer.
	if (fStaleControlsCloses > 0) {
		fStaleControlsCloses--;
		return;
	}
	fControlsWindow = nullptr;
	fControlsMessenger = BMessenger();
}


void
Vix2App::_MediaServerQuit()
{
	// Nothing of the graph is left to disconnect or give back.
	delete fConnection;
	fConnection = nullptr;
	fConsumer = nullptr;
	fConsumerNode = media_node::null;
	fProducerNode = media_node::null;
	fRecorderControl->MediaServerQuit();
	_TellVideoWindow();

	BAlert* alert = new BAlert(B_EMPTY_STRING, kServerQuitText, FindString(kServerAlertQuit),
		nullptr, nullptr, B_WIDTH_FROM_LABEL, B_STOP_ALERT);
	// Asynchronous, so that the application goes on answering meanwhile.
	alert->Go(new BInvoker(new BMessage(B_QUIT_REQUESTED), this));
}


status_t
Vix2App::_Reconnect(uint32 width, uint32 height)
{
	delete fConnection;
	fConnection = nullptr;
	fConnection = new Vix2Connection(fProducerNode, fConsumerNode);
	return fConnection->Connect(width, height);
}


void
Vix2App::_NodeDeleted(BMessage* message)
{
	const void* data = nullptr;
	ssize_t size = 0;
	if (message->FindData("node", B_RAW_TYPE, &data, &size) != B_OK
		|| size != ssize_t(sizeof(media_node))) {
		return;
	}
	media_node node;
	memcpy(&node, data, sizeof(node));
	if (node.node != fProducerNode.node)
		return;
	fRecorderControl->SetProducer(media_node::null);
	_TellVideoWindow();
}


void
Vix2App::_TellVideoWindow()
{
	BMessage state(kKeepingState);
	state.AddBool("source", fRecorderControl->HasProducer());
	state.AddBool("recording", fRecorderControl->IsRecording());
	for (int32 i = 0; BWindow* window = WindowAt(i); i++) {
		if (dynamic_cast<Vix2Window*>(window) != nullptr)
			window->PostMessage(&state);
	}
}


void
Vix2App::AboutRequested()
{
	BString text;
	text << kAppName << " " << kVersion << " " << kCopyright << "\n\n" << kAuthor;
	BAlert* alert = new BAlert(
		B_EMPTY_STRING, text.String(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	// The application waits while the box is open; the alert deletes itself.
	alert->Go();
}
