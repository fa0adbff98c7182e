/*
 * Asks the user for a video producer and passes the answer to the application as a message. The
 * constructor first fills fDormantNodes, then builds a menu whose items each carry an index into
 * that list, or kDefaultInput, and lays out the views around it. MessageReceived() keeps the last
 * valid index in fSelectedIndex and looks the record up only on OK. The list must not change once
 * the menu exists, since the items hold positions and not records.
 */
#include "VNodeSelectWindow.h"

#include <string.h>

#include <Application.h>
#include <Button.h>
#include <Font.h>
#include <MediaRoster.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <TypeConstants.h>

namespace {

const uint32 kItemChosen = 'inpt';
const uint32 kConfirmed = 'ok  ';
const uint32 kSourceChosen = 'hoge';
// Lies outside the list's index range, so it can travel in the same "item" field as a real index.
const int32 kDefaultInput = -1;
// Size of the arrays the roster fills; nodes beyond it are not considered.
const int32 kMaxNodes = 32;
const float kSpacing = 16;
const char* const kNoVideoInput = "No video input";

}


VNodeSelectWindow::VNodeSelectWindow(BRect frame, const char* title, bool cancelQuits)
	: BWindow(frame, title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
		B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE,
		B_CURRENT_WORKSPACE),
	  fDormantNodes(),
	  fSelectedIndex(kDefaultInput),
	  fCancelQuits(cancelQuits)
{
	// Comes before the menu, whose item numbers are indices into the list this fills.
	SetupNodeList();

	BMessage itemTemplate(kItemChosen);
	itemTemplate.AddInt32("item", kDefaultInput);
	// Radio mode with the label taken from the marked item: one entry is marked at a time and the
	// field shows its name.
	BPopUpMenu* menu = new BPopUpMenu("Node", true, true, B_ITEMS_IN_COLUMN);

	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster == nullptr) {
		// Nothing owns the menu yet. The window stays without views, and with the list empty
		// Show() never displays it.
		delete menu;
		return;
	}

	// Zeroed, so that without a default input nothing unset is shown.
	live_node_info defaultInput;
	media_node node;
	if (roster->GetVideoInput(&node) == B_OK) {
		roster->GetLiveNodeInfo(node, &defaultInput);
		// GetVideoInput() took a reference; only the name is needed, so it goes back at once.
		roster->ReleaseNode(node);
	}
	BMenuItem* first
		= new BMenuItem(defaultInput.name[0] != '\0' ? defaultInput.name : kNoVideoInput,
			new BMessage(itemTemplate));
	first->SetMarked(true);
	menu->AddItem(first);

	if (!fDormantNodes.empty())
		menu->AddSeparatorItem();
	for (size_t i = 0; i < fDormantNodes.size(); i++) {
		// Item numbers stay list indices even where an entry is left out.
		if (strcmp(fDormantNodes[i].name, defaultInput.name) == 0)
			continue;
		// Each item gets its own copy of the template, so changing the number here leaves earlier
		// items alone. With three entries of which entry 1 is the default input, the items carry 0
		// and 2.
		itemTemplate.ReplaceInt32("item", int32(i));
		menu->AddItem(new BMenuItem(fDormantNodes[i].name, new BMessage(itemTemplate)));
	}

	_BuildViews(menu);
}


VNodeSelectWindow::~VNodeSelectWindow()
{
}


void
VNodeSelectWindow::SetupNodeList()
{
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster == nullptr)
		return;

	live_node_info liveNodes[kMaxNodes];
	int32 liveCount = kMaxNodes;
	roster->GetLiveNodes(liveNodes, &liveCount);
	// A count the array cannot hold is treated as no live nodes, so nothing gets filtered out
	// below.
	if (liveCount < 0 || liveCount > kMaxNodes)
		liveCount = 0;

	media_format formats[2];
	formats[0].type = B_MEDIA_RAW_VIDEO;
	formats[0].u.raw_video = media_raw_video_format::wildcard;
	// Ends the list for the loop below, which stops at this type. A further format goes before it
	// and needs a larger array; a producer matching two formats would then be listed twice.
	formats[1].type = media_type(-1);

	for (const media_format* format = formats; format->type != media_type(-1); format++) {
		dormant_node_info dormantNodes[kMaxNodes];
		int32 dormantCount = kMaxNodes;
		roster->GetDormantNodes(dormantNodes, &dormantCount, nullptr, format, nullptr,
			B_BUFFER_PRODUCER | B_CONTROLLABLE | B_PHYSICAL_INPUT, 0);
		if (dormantCount < 0 || dormantCount > kMaxNodes)
			dormantCount = 0;

		// A producer already running under the same name is not offered
		// again.
		for (int32 j = 0; j < dormantCount; j++) {
			for (int32 k = 0; k < liveCount; k++) {
				// Only marks the entry; the next loop leaves marked ones out.
				if (strcmp(dormantNodes[j].name, liveNodes[k].name) == 0)
					dormantNodes[j].addon = -1;
			}
		}
		for (int32 j = 0; j < dormantCount; j++) {
			if (dormantNodes[j].addon != -1)
				fDormantNodes.push_back(dormantNodes[j]);
		}
	}
}


void
VNodeSelectWindow::_BuildViews(BMenu* menu)
{
	const uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP;
	const uint32 flags = B_WILL_DRAW | B_NAVIGABLE;

	// The width is only a start: ResizeToPreferred() below sets the real size, and the buttons are
	// placed from that.
	BMenuField* field = new BMenuField(BRect(kSpacing, kSpacing, 1040, kSpacing), "Input",
		"Video Input:", menu, resizingMode, flags);
	AddChild(field);
	field->SetDivider(be_plain_font->StringWidth("Video Input:") + 8);
	field->ResizeToPreferred();

	BRect fieldFrame = field->Frame();
	BPoint cancelCorner(fieldFrame.left, fieldFrame.bottom + kSpacing);
	BButton* cancel = new BButton(BRect(cancelCorner, cancelCorner), "Cancel", "Cancel",
		new BMessage(B_CANCEL), resizingMode, flags);
	AddChild(cancel);
	cancel->ResizeToPreferred();

	BRect cancelFrame = cancel->Frame();
	BPoint okCorner(cancelFrame.right + kSpacing, cancelFrame.top);
	BButton* ok = new BButton(
		BRect(okCorner, okCorner), "OK", "OK", new BMessage(kConfirmed), resizingMode, flags);
	AddChild(ok);
	ok->ResizeToPreferred();

	// The menu bar's frame is in the field's coordinates; going through the screen's brings it
	// into the window's, where it can be compared with the OK button's. If the bar ends at 300 and
	// the button at 180, the window becomes 316 wide.
	BRect menuBarFrame = ConvertFromScreen(field->ConvertToScreen(field->MenuBar()->Frame()));
	BRect okFrame = ok->Frame();
	float width = menuBarFrame.right > okFrame.right ? menuBarFrame.right + kSpacing
													 : okFrame.right + kSpacing;
	ResizeTo(width, okFrame.bottom + kSpacing);

	ok->MakeDefault(true);
}


void
VNodeSelectWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kItemChosen: {
			// Only an index that the list holds, so that OK never reads
			// past it.
			int32 item;
			if (message->FindInt32("item", &item) == B_OK
				&& (item == kDefaultInput || (item >= 0 && size_t(item) < fDormantNodes.size())))
				fSelectedIndex = item;
			break;
		}

		case B_CANCEL:
			if (fCancelQuits)
				be_app->PostMessage(B_QUIT_REQUESTED);
			// Quit() ends the window's own thread and does not return, so anything to be posted
			// must be posted before it.
			Quit();
			break;

		case kConfirmed: {
			BMessage choice(kSourceChosen);
			if (fSelectedIndex != kDefaultInput) {
				// The message copies the record's bytes, so the choice outlives the window and its
				// list.
				choice.AddData("dormant_node_info", B_RAW_TYPE, &fDormantNodes[fSelectedIndex],
					sizeof(dormant_node_info));
			}
			be_app->PostMessage(&choice);
			Quit();
			break;
		}

		default:
			BWindow::MessageReceived(message);
			break;
	}
}


void
VNodeSelectWindow::Show()
{
	if (fDormantNodes.empty()) {
		be_app->PostMessage(kSourceChosen);
		// Deletes the window, as its thread has not started yet; no member may be touched
		// afterwards.
		Quit();
		return;
	}
	BWindow::Show();
}
