#include "Vix2App.h"

#include <string.h>

#include <MediaAddOn.h>
#include <MediaRoster.h>
#include <Message.h>
#include <ResourceStrings.h>
#include <TypeConstants.h>

#include "Vix2.h"
#include "Vix2Connection.h"
#include "Vix2Consumer.h"


Vix2App::Vix2App(status_t* error)
	: BApplication(kSignature, error),
	  fConsumer(nullptr),
	  fProducerNode(media_node::null),
	  fConsumerNode(media_node::null),
	  fConnection(nullptr),
	  fStrings(new BResourceStrings())
{
}


Vix2App::~Vix2App()
{
	delete fStrings;
	// A second disconnection of the same pair after QuitRequested(); the
	// roster refuses it.
	delete fConnection;
}


const char*
Vix2App::FindString(int32 id)
{
	const char* text = fStrings->FindString(id);
	return text != nullptr ? text : "??";
}


void
Vix2App::ReadyToRun()
{
	status_t error = B_OK;
	BMediaRoster* roster = BMediaRoster::Roster(&error);
	if (roster == nullptr || error != B_OK) {
		PostMessage(B_QUIT_REQUESTED);
		return;
	}

	// Until the source selection window exists, the system's default video
	// input is the source.
	PostMessage('hoge');
}


void
Vix2App::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case 'hoge':
			_UseSource(message);
			break;

		case '_wrs': {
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

		default:
			break;
	}
}


bool
Vix2App::QuitRequested()
{
	if (fConnection != nullptr)
		fConnection->Disconnect();

	status_t error = B_OK;
	BMediaRoster* roster = BMediaRoster::Roster(&error);
	if (roster != nullptr && error == B_OK) {
		roster->ReleaseNode(fProducerNode);
		roster->ReleaseNode(fConsumerNode);
	}
	return BApplication::QuitRequested();
}


void
Vix2App::_UseSource(BMessage* message)
{
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster == nullptr)
		return;

	media_node node;
	const void* data = nullptr;
	ssize_t size = 0;
	status_t status;
	if (message->FindData("dormant_node_info", B_RAW_TYPE, &data, &size) == B_OK
		&& size == ssize_t(sizeof(dormant_node_info))) {
		// Only a whole record is taken for one.
		dormant_node_info info;
		memcpy(&info, data, sizeof(info));
		status = roster->InstantiateDormantNode(info, &node, B_FLAVOR_IS_LOCAL);
	} else
		status = roster->GetVideoInput(&node);
	if (status != B_OK)
		return;

	if (fConsumer == nullptr) {
		fConsumer = new Vix2Consumer(639.0f, 479.0f);
		roster->RegisterNode(fConsumer);
		fConsumerNode = fConsumer->Node();
	}

	delete fConnection;
	fConnection = nullptr;
	roster->ReleaseNode(fProducerNode);
	fProducerNode = node;
	_Reconnect(639, 479);
}


void
Vix2App::_Reconnect(uint32 width, uint32 height)
{
	delete fConnection;
	fConnection = new Vix2Connection(fProducerNode, fConsumerNode);
	fConnection->Connect(width, height);
}
