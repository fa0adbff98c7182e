#include "Vix2View.h"

#include <AppDefs.h>
#include <Application.h>
#include <InterfaceDefs.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <PropertyInfo.h>
#include <Window.h>

#include "Vix2Window.h"


namespace {

const char* const kSuiteName = "suite/vnd.Marrowdale-Vix2View";

const char* const kStartRecording = "Start Recording";
const char* const kStopRecording = "Stop Recording";

// A release within this distance of the press leaves the menu open.
const float kClickSlop = 5.0f;

struct Preset {
	const char* label;
	float width;
	float height;
};

// Extents, one less than the pixel sizes in the labels; a separator goes
// after every third.
const Preset kPresets[] = {
	{ "640 x 480", 639.0f, 479.0f },
	{ "320 x 240", 319.0f, 239.0f },
	{ "160 x 120", 159.0f, 119.0f },
	{ "720 x 480", 719.0f, 479.0f },
	{ "352 x 240", 351.0f, 239.0f },
	{ "176 x 120", 175.0f, 119.0f },
};

}


Vix2View::Vix2View(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  fPopUpMenu(new BPopUpMenu("Menu", false, false, B_ITEMS_IN_COLUMN))
{
	fPopUpMenu->AddItem(new BMenuItem("Full Screen", new BMessage(B_ZOOM), 'F', 0));
	fPopUpMenu->AddItem(new BMenuItem("Always on top", new BMessage('atop'), 0, 0));
	fPopUpMenu->AddItem(new BMenuItem("On all workspaces", new BMessage('awks'), 0, 0));
	fPopUpMenu->AddSeparatorItem();

	BMessage size('size');
	size.AddFloat("width", kPresets[0].width);
	size.AddFloat("height", kPresets[0].height);
	for (size_t i = 0; i < sizeof(kPresets) / sizeof(kPresets[0]); i++) {
		size.ReplaceFloat("width", kPresets[i].width);
		size.ReplaceFloat("height", kPresets[i].height);
		fPopUpMenu->AddItem(new BMenuItem(kPresets[i].label, new BMessage(size), 0, 0));
		if (i % 3 == 2)
			fPopUpMenu->AddSeparatorItem();
	}

	fPopUpMenu->AddItem(new BMenuItem("Video Controls", new BMessage('copn'), 0, 0));
	fPopUpMenu->AddSeparatorItem();
	fPopUpMenu->AddItem(new BMenuItem("Save Picture", new BMessage('psav'), 'S', 0));
	fPopUpMenu->AddItem(new BMenuItem(kStartRecording, new BMessage('rtog'), 'R', 0));
}


Vix2View::~Vix2View()
{
	delete fPopUpMenu;
}


void
Vix2View::AttachedToWindow()
{
	// The window's commands go to the window, the last two to the
	// application.
	fPopUpMenu->SetTargetForItems(Window());
	fPopUpMenu->AddSeparatorItem();

	BMenuItem* about
		= new BMenuItem("About Vix\xe2\x80\xa6", new BMessage(B_ABOUT_REQUESTED), 0, 0);
	fPopUpMenu->AddItem(about);
	about->SetTarget(be_app, nullptr);

	BMenuItem* quit = new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q', 0);
	fPopUpMenu->AddItem(quit);
	quit->SetTarget(be_app, nullptr);

	// The window's keys come here: Esc leaves full screen.
	MakeFocus(true);
}


void
Vix2View::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_ABOUT_REQUESTED:
		case B_QUIT_REQUESTED:
			// Meant for the application, never for the view.
			break;
		default:
			BView::MessageReceived(message);
	}
}


BHandler*
Vix2View::ResolveSpecifier(BMessage*, int32, BMessage*, int32, const char*)
{
	// Whatever a script names, the view answers it.
	return this;
}


status_t
Vix2View::GetSupportedSuites(BMessage* data)
{
	static const property_info sInfo[] = {
		{ "PopUpMenu", { B_GET_PROPERTY, B_SET_PROPERTY },
			{ B_DIRECT_SPECIFIER, B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER },
			nullptr, 0, {}, {}, {} },
		{}
	};

	data->AddString("suites", kSuiteName);
	BPropertyInfo info(sInfo, nullptr, false);
	data->AddFlat("messages", &info, 1);
	return BView::GetSupportedSuites(data);
}


void
Vix2View::MouseDown(BPoint where)
{
	Vix2Window* window = dynamic_cast<Vix2Window*>(Window());
	if (window == nullptr)
		return;
	BMessage* current = window->CurrentMessage();
	int32 buttons;
	if (current == nullptr || current->FindInt32("buttons", &buttons) != B_OK)
		return;

	_UpdateItems(window->IsFullScreen(), window->Feel() == B_FLOATING_ALL_WINDOW_FEEL,
		window->Workspaces() == B_ALL_WORKSPACES);
	_UpdateKeepingItems(window->HasSource(), window->IsRecording());

	ConvertToScreen(&where);
	BRect clickToOpen(
		where.x - kClickSlop, where.y - kClickSlop, where.x + kClickSlop, where.y + kClickSlop);
	fPopUpMenu->Go(where, true, false, clickToOpen, true);
}


void
Vix2View::KeyDown(const char* bytes, int32 numBytes)
{
	Vix2Window* window = dynamic_cast<Vix2Window*>(Window());
	if (window != nullptr && numBytes == 1 && bytes[0] == B_ESCAPE) {
		window->LeaveFullScreen();
		return;
	}
	BView::KeyDown(bytes, numBytes);
}


void
Vix2View::_UpdateItems(bool fullScreen, bool alwaysOnTop, bool allWorkspaces)
{
	BMenuItem* zoom = fPopUpMenu->FindItem(B_ZOOM);
	BMenuItem* onTop = fPopUpMenu->FindItem('atop');
	BMenuItem* everywhere = fPopUpMenu->FindItem('awks');

	zoom->SetMarked(fullScreen);
	onTop->SetMarked(alwaysOnTop);
	if (alwaysOnTop) {
		// A floating window is on every workspace anyway, and never full
		// screen.
		zoom->SetEnabled(false);
		everywhere->SetEnabled(false);
		everywhere->SetMarked(true);
	} else {
		everywhere->SetEnabled(true);
		zoom->SetEnabled(!allWorkspaces);
		everywhere->SetMarked(allWorkspaces);
	}
}


void
Vix2View::_UpdateKeepingItems(bool hasSource, bool recording)
{
	BMenuItem* save = fPopUpMenu->FindItem('psav');
	BMenuItem* record = fPopUpMenu->FindItem('rtog');
	save->SetEnabled(hasSource);
	record->SetLabel(recording ? kStopRecording : kStartRecording);
	record->SetEnabled(hasSource || recording);
}


void
Vix2View::Pulse()
{
	// Where the mouse was at the previous pulse, on the screen.
	static BPoint sPoint(0, 0);

	Vix2Window* window = dynamic_cast<Vix2Window*>(Window());
	if (window == nullptr)
		return;

	BPoint point;
	uint32 buttons;
	GetMouse(&point, &buttons, true);
	ConvertToScreen(&point);

	// Only a picture that covers the screen, in front, under a mouse that
	// rested for a whole pulse loses the cursor.
	if (buttons == 0 && point == sPoint
		&& (window->IsFront() || window->Feel() == B_FLOATING_ALL_WINDOW_FEEL)
		&& window->IsFullScreen()) {
		be_app->ObscureCursor();
	}
	sPoint = point;
}
