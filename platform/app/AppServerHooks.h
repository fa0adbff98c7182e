#ifndef _PRIVATE_APP_SERVER_HOOKS_H
#define _PRIVATE_APP_SERVER_HOOKS_H

#include <SupportDefs.h>

// What the application object asks of the window server. The server
// installs its table when it starts; until then the calls do nothing.
namespace BPrivate {

struct app_server_hooks {
	void (*show_cursor)();
	void (*hide_cursor)();
	// Hides the cursor until the mouse next moves.
	void (*obscure_cursor)();
	void (*set_cursor)(const void* cursorData);
	// The last application object is gone: the server may stop.
	void (*application_deleted)();
	// Another program asked for this one: its front window comes to the
	// front, and the screen's host window is raised.
	void (*activate_application)();
};

// The table must stay valid until it is replaced; null removes it.
void set_app_server_hooks(const app_server_hooks* hooks);

// Whether the application hid the cursor, for a server that starts after
// the call and so never heard of it.
bool application_hides_cursor();

}

#endif
