/*
 * Shows a menu in a window of its own and turns mouse and key events into one choice or none.
 * Open() runs in the caller's thread: it places the window, grabs the mouse and either waits on a
 * semaphore or returns at once. From then on the window's thread handles the events, and each way
 * of ending goes through _Close(), which releases the mouse, delivers the choice, detaches the
 * menu and wakes the waiter. The two threads share the Result, and fOpenLock guards the menu's
 * link to its window.
 */
#include "MenuWindow.h"

#include <algorithm>

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>

#include "ModalWait.h"
#include "ServerLink.h"
#include "ServerWindow.h"


namespace BPrivate {


MenuWindow::MenuWindow(
	BRect frame, BMenu* menu, const Options& options, std::shared_ptr<Result> result)
	: BWindow(frame, "menu", B_NO_BORDER_WINDOW_LOOK, (window_feel)kMenuWindowFeel,
		B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_NOT_RESIZABLE
			| B_AVOID_FOCUS | B_WILL_ACCEPT_FIRST_CLICK),
	  fMenu(menu),
	  fOptions(options),
	  fResult(std::move(result)),
	  fSticky(false),
	  fClosed(false)
{
}


MenuWindow::~MenuWindow()
{
	// Covers a window that is destroyed without having been closed, so that the grab ends and a
	// waiter is woken.
	if (!fClosed)
		_Close(nullptr);
}


BMenuItem*
MenuWindow::Open(BMenu* menu, const Options& options, bool async)
{
	std::shared_ptr<ServerLink> server = ServerLink::Get();
	if (!server)
		return nullptr;
	float width;
	float height;
	menu->_ComputeLayout(&width, &height);

	// The whole menu on the screen, moved up and left where it would not be.
	BRect screen = server->ScreenFrame();
	// On a screen from 0 to 1023, a menu 200 wide asked for at 900 moves to 823. The left and top
	// limits are applied last, so a menu larger than the screen still shows its start.
	BPoint where = options.where;
	where.x = std::max(screen.left, std::min(where.x, screen.right - width));
	where.y = std::max(screen.top, std::min(where.y, screen.bottom - height));
	BRect frame(where.x, where.y, where.x + width, where.y + height);

	// Shared with the window, which may be deleted before the waiting caller reads the item.
	auto result = std::make_shared<Result>();
	// An asynchronous menu keeps done at -1, which tells _Close() that nobody waits.
	if (!async) {
		result->done = create_sem(0, "menu choice");
		if (result->done < 0)
			return nullptr;
	}
	MenuWindow* window = new MenuWindow(frame, menu, options, result);
	{
		std::lock_guard<std::mutex> lock(menu->fOpenLock);
		menu->fMenuWindow = window;
	}
	menu->fSelected = -1;
	menu->MoveTo(0, 0);
	menu->ResizeTo(width, height);
	window->AddChild(menu);

	// A button already up (or never down) leaves the menu open until the
	// next click.
	BPoint mouse;
	uint32 buttons = 0;
	server->GetMouse(&mouse, &buttons);
	window->fSticky = buttons == 0;
	server->SetMouseGrab(window->_Token());
	window->Show();
	{
		// The window's thread may have closed the menu as soon as it was shown, so tracking is set
		// only if the menu still belongs to this window.
		std::lock_guard<std::mutex> lock(menu->fOpenLock);
		if (menu->fMenuWindow == window)
			menu->fTracking = true;
	}

	if (async)
		return nullptr;
	WaitModally(result->done);
	return result->item;
}


// The window may be gone already, so the sanitizer's check of the object's type is turned off for
// this function.
__attribute__((no_sanitize("vptr"))) void
MenuWindow::CloseFor(MenuWindow* window, BMenu* menu)
{
	if (!window->Lock())
		return;
	// A successful lock does not prove that this is the same opening: the window must still show
	// this menu.
	if (window->fMenu != menu || window->fClosed) {
		window->Unlock();
		return;
	}
	// The menu is being deleted by its owner: it must not delete it again.
	window->fOptions.autoDestruct = false;
	window->_Close(nullptr);
	window->Quit();
}


void
MenuWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	switch (message->what) {
		case B_MOUSE_MOVED:
		case B_MOUSE_DOWN:
		case B_MOUSE_UP: {
			BPoint where;
			if (fClosed || message->FindPoint("screen_where", &where) != B_OK)
				return;
			// Stays 0 if the message has no such field. A release counts only at 0, so letting go
			// of one button while another is held chooses nothing.
			int32 buttons = 0;
			message->FindInt32("buttons", &buttons);
			if (message->what == B_MOUSE_MOVED)
				_MouseMoved(where, (uint32)buttons);
			else if (message->what == B_MOUSE_DOWN)
				_MouseDown(where);
			else if (buttons == 0)
				_MouseUp(where);
			return;
		}
		case B_KEY_DOWN: {
			const char* bytes;
			if (!fClosed && message->FindString("bytes", &bytes) == B_OK)
				_KeyDown(bytes);
			return;
		}
		case B_KEY_UP:
			return;
	}
	BWindow::DispatchMessage(message, handler);
}


bool
MenuWindow::QuitRequested()
{
	_Close(nullptr);
	return true;
}


BMenuItem*
MenuWindow::_ChoosableAt(BPoint screenWhere) const
{
	// fMenu is null once _Close() has run.
	if (fMenu == nullptr || !Frame().Contains(screenWhere))
		return nullptr;
	BMenuItem* item = fMenu->ItemAtPoint(fMenu->ConvertFromScreen(screenWhere));
	if (item == nullptr || !item->IsEnabled())
		return nullptr;
	return item;
}


void
MenuWindow::_MouseMoved(BPoint screenWhere, uint32)
{
	// Off the menu, or over a disabled item, the index is -1 and the selection is cleared.
	BMenuItem* item = _ChoosableAt(screenWhere);
	fMenu->_Select(item != nullptr ? fMenu->IndexOf(item) : -1);
}


void
MenuWindow::_MouseDown(BPoint screenWhere)
{
	// A press inside only selects; the choice is made on release.
	if (!Frame().Contains(screenWhere)) {
		_Close(nullptr);
		Quit();
		return;
	}
	_MouseMoved(screenWhere, 1);
}


void
MenuWindow::_MouseUp(BPoint screenWhere)
{
	// The release that ends the opening click lands here and keeps the menu open. Once fSticky is
	// set, later releases skip this test.
	if (!fSticky && fOptions.hasClickToOpen && fOptions.clickToOpen.Contains(screenWhere)) {
		fSticky = true;
		return;
	}
	if (BMenuItem* item = _ChoosableAt(screenWhere)) {
		_Close(item);
		Quit();
		return;
	}
	if (fSticky || Frame().Contains(screenWhere) || fOptions.openAnyway) {
		// A disabled item, a separator, or room to go on looking.
		fSticky = true;
		return;
	}
	_Close(nullptr);
	Quit();
}


void
MenuWindow::_KeyDown(const char* bytes)
{
	// Takes single-byte keys only, so a character of several UTF-8 bytes is ignored. The first
	// test also keeps the second from reading past an empty string.
	if (bytes[0] == '\0' || bytes[1] != '\0')
		return;
	// Keys make the menu stay open as a click would.
	fSticky = true;
	int32 count = fMenu->CountItems();
	int32 selected = fMenu->_Selected();
	switch (bytes[0]) {
		case B_ESCAPE:
			_Close(nullptr);
			Quit();
			return;
		case B_ENTER:
		case B_SPACE: {
			BMenuItem* item = fMenu->ItemAt(selected);
			if (item != nullptr && item->IsEnabled()) {
				_Close(item);
				Quit();
			}
			return;
		}
		case B_UP_ARROW:
		case B_DOWN_ARROW:
		case B_LEFT_ARROW:
		case B_RIGHT_ARROW: {
			bool forward = bytes[0] == B_DOWN_ARROW || bytes[0] == B_RIGHT_ARROW;
			int32 step = forward ? 1 : -1;
			// With nothing selected the search starts just outside the list: among 5 items, down
			// begins at -1 and tries 0 first, up begins at 5 and tries 4. It skips disabled items
			// and does not wrap, so at the end the selection stays.
			int32 start = selected >= 0 ? selected : (forward ? -1 : count);
			for (int32 i = start + step; i >= 0 && i < count; i += step) {
				if (fMenu->ItemAt(i)->IsEnabled()) {
					fMenu->_Select(i);
					break;
				}
			}
			return;
		}
	}
}


void
MenuWindow::_Close(BMenuItem* chosen)
{
	if (fClosed)
		return;
	// Set before the rest, so that a second call, such as the destructor's, does nothing.
	fClosed = true;
	if (std::shared_ptr<ServerLink> server = ServerLink::Current())
		server->EndMouseGrab(_Token());

	BMenu* menu = fMenu;
	BMessenger deferTo;
	if (menu != nullptr && chosen != nullptr && fOptions.deliversMessage) {
		// A menu that belongs to a bar or field in another window is that
		// window's to change: the choice is handed to it there.
		if (fOptions.root.IsValid())
			deferTo = fOptions.root;
		else
			menu->_Chosen(chosen);
	}
	if (menu != nullptr) {
		// The menu leaves this window before the choice is posted, so the root's thread doesn't
		// meet it while it is still attached here.
		RemoveChild(menu);
		menu->_Closed(this);
	}
	if (deferTo.IsValid()) {
		BMessage message(kItemChosen);
		message.AddPointer("menu", menu);
		message.AddPointer("item", chosen);
		deferTo.SendMessage(&message);
	}
	fMenu = nullptr;
	if (fOptions.autoDestruct)
		delete menu;
	// Stored before the semaphore is released, since the waiter reads it as soon as it wakes.
	fResult->item = chosen;
	if (fResult->done >= 0)
		release_sem(fResult->done);
}

}
