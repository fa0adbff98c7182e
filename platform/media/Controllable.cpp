/*
 * Gives a media node a parameter web and reports changes to it through the media server. The
 * object owns the web, so replacing it or destroying the node deletes the old one. Incoming
 * messages of the controllable group go to the node dispatcher, others to BMediaNode.
 */
#include <Controllable.h>

#include <Message.h>
#include <ParameterWeb.h>

#include "MediaServer.h"
#include "NodeDispatcher.h"
#include "NodeProtocol.h"


BControllable::BControllable()
	: BMediaNode("called by BControllable"),
	  fWeb(nullptr),
	  fWebLock("parameter web")
{
	AddNodeKind(B_CONTROLLABLE);
}


BControllable::~BControllable()
{
	delete fWeb;
}


BParameterWeb*
BControllable::Web()
{
	return fWeb;
}


bool
BControllable::LockParameterWeb()
{
	return fWebLock.Lock();
}


void
BControllable::UnlockParameterWeb()
{
	fWebLock.Unlock();
}


status_t
BControllable::SetParameterWeb(BParameterWeb* web)
{
	// The swap and SetNode run under one lock, so code that holds it sees no half-finished change.
	LockParameterWeb();
	BParameterWeb* old = fWeb;
	fWeb = web;
	if (web != nullptr)
		web->SetNode(Node());
	UnlockParameterWeb();
	// Setting the web that is already in place must not delete it.
	if (old != web)
		delete old;
	// With a negative ID no notice is sent.
	if (ID() >= 0)
		BPrivate::MediaServer::Default().Notify(B_MEDIA_WEB_CHANGED, Node());
	return B_OK;
}


status_t
BControllable::HandleMessage(int32 message, const void* data, size_t size)
{
	if ((static_cast<uint32>(message) & BPrivate::kNodeProtocolMask)
		== BPrivate::kControllableMessages) {
		return BPrivate::NodeDispatcher::HandleControllable(this, message, data, size);
	}
	return BMediaNode::HandleMessage(message, data, size);
}


status_t
BControllable::BroadcastChangedParameter(int32 id)
{
	BMessage fields(B_MEDIA_PARAMETER_CHANGED);
	fields.AddInt32("parameter", id);
	BPrivate::MediaServer::Default().Notify(B_MEDIA_PARAMETER_CHANGED, Node(), &fields);
	return B_OK;
}


status_t
BControllable::BroadcastNewParameterValue(
	bigtime_t performanceTime, int32 parameterID, void* newValue, size_t valueSize)
{
	// A null value is accepted when its size is 0.
	if (newValue == nullptr && valueSize > 0)
		return B_BAD_VALUE;
	BMessage fields(B_MEDIA_NEW_PARAMETER_VALUE);
	fields.AddInt32("parameter", parameterID);
	fields.AddInt64("when", performanceTime);
	fields.AddData("value", B_RAW_TYPE, newValue, valueSize);
	BPrivate::MediaServer::Default().Notify(B_MEDIA_NEW_PARAMETER_VALUE, Node(), &fields);
	return B_OK;
}
