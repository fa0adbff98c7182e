#ifndef _CONTROLLABLE_H
#define _CONTROLLABLE_H

#include <Locker.h>
#include <MediaNode.h>

class BParameterWeb;

// A node with controls, published as a parameter web. Values are read and
// written on the node's control thread: a BParameter's GetValue() or
// SetValue() from any thread reaches GetParameterValue() and
// SetParameterValue() through the node's control port.
class BControllable : public virtual BMediaNode {
public:
	~BControllable() override;

	// The web, owned by the node; lock it while reading it.
	BParameterWeb* Web();
	bool LockParameterWeb();
	void UnlockParameterWeb();

protected:
	BControllable();

	// Takes the web over (deleting the previous one) and tells the roster's
	// watchers of this node with B_MEDIA_WEB_CHANGED.
	status_t SetParameterWeb(BParameterWeb* web);

	virtual status_t GetParameterValue(int32 id, bigtime_t* lastChange, void* value, size_t* ioSize)
		= 0;
	virtual void SetParameterValue(int32 id, bigtime_t when, const void* value, size_t size) = 0;
	status_t HandleMessage(int32 message, const void* data, size_t size) override;

	// Tells the watchers of B_MEDIA_NEW_PARAMETER_VALUE.
	status_t BroadcastChangedParameter(int32 id);
	status_t BroadcastNewParameterValue(
		bigtime_t performanceTime, int32 parameterID, void* newValue, size_t valueSize);

private:
	friend class BPrivate::NodeDispatcher;

	BParameterWeb* fWeb;
	BLocker fWebLock;
};

#endif
