/*
 * Checks which messages a window is sent when its state or the current workspace changes. The
 * tests build a state before and after, pass both with the old and new workspace to ChangeNotices,
 * and examine the returned messages. Whats reduces them to their codes so that order and number
 * are compared together, while the field helpers read single values out of them.
 */
#include "WindowNotifier.h"

#include <gtest/gtest.h>

#include <AppDefs.h>


namespace {

std::vector<uint32>
Whats(const std::vector<BMessage>& notices)
{
	std::vector<uint32> whats;
	for (const BMessage& notice : notices)
		whats.push_back(notice.what);
	return whats;
}


int32
Int32(const BMessage& message, const char* name)
{
	int32 value = -1;
	message.FindInt32(name, &value);
	return value;
}


float
Float(const BMessage& message, const char* name)
{
	float value = -1;
	message.FindFloat(name, &value);
	return value;
}


// -1 when the field is missing.
int32
Bool(const BMessage& message, const char* name)
{
	bool value;
	// The int32 result leaves room for three outcomes: 1 for true, 0 for false and -1 for no such
	// field. The value is read only after a successful lookup, as it has no initial value.
	return message.FindBool(name, &value) == B_OK ? value : -1;
}


// Each change of a window is told once, in a fixed order, and a new window
// is told of nothing but a workspace switch.
TEST(WindowNotifierTest, ChangesAreToldOnceInOrder)
{
	ServerWindow before;
	before.frame = BRect(10, 10, 109, 109);
	before.workspaces = 1u << 0;
	// Rows describe the state after the change. "moved" keeps the size of 99 by 99 and shifts the
	// corner, "resized" keeps the corner at 10, 10 and moves the right edge. The old workspace is
	// 0 throughout, so a newWorkspace of 0 means no switch.
	struct {
		const char* name;
		bool isNew;
		BRect frame;
		bool active;
		uint32 workspaces;
		int32 newWorkspace;
		std::vector<uint32> whats;
	} const kCases[] = {
		{ "nothing", false, before.frame, false, 1u << 0, 0, {} },
		{ "moved", false, BRect(20, 30, 119, 129), false, 1u << 0, 0, { B_WINDOW_MOVED } },
		{ "resized", false, BRect(10, 10, 119, 109), false, 1u << 0, 0, { B_WINDOW_RESIZED } },
		{ "both, activated", false, BRect(0, 0, 9, 9), true, 1u << 0, 0,
			{ B_WINDOW_MOVED, B_WINDOW_RESIZED, B_WINDOW_ACTIVATED } },
		{ "workspaces", false, before.frame, false, 1u << 3, 0, { B_WORKSPACES_CHANGED } },
		{ "switch away", false, before.frame, false, 1u << 0, 1, { B_WORKSPACE_ACTIVATED } },
		{ "switch elsewhere", false, before.frame, false, 1u << 0 | 1u << 2, 2,
			{ B_WORKSPACES_CHANGED, B_WORKSPACE_ACTIVATED } },
		{ "new", true, BRect(0, 0, 9, 9), true, 1u << 5, 0, {} },
		{ "new, switch", true, BRect(0, 0, 9, 9), true, 1u << 5, 5, { B_WORKSPACE_ACTIVATED } },
	};
	for (const auto& change : kCases) {
		SCOPED_TRACE(change.name);
		// Starting from a copy keeps the fields a row does not name equal on both sides, so they
		// cause no message.
		ServerWindow after = before;
		after.frame = change.frame;
		after.active = change.active;
		after.workspaces = change.workspaces;
		// A null state before marks the window as new.
		std::vector<BMessage> notices = WindowNotifier::ChangeNotices(
			change.isNew ? nullptr : &before, after, 0, change.newWorkspace);
		EXPECT_EQ(change.whats, Whats(notices));
	}
}


// A window on neither workspace of a switch hears nothing of it; one on
// both hears it is still on the active one.
TEST(WindowNotifierTest, WorkspaceSwitchReachesItsWindows)
{
	ServerWindow window;
	window.workspaces = 1u << 4;
	// The same window serves as before and after, so the switch from 0 to 1 is the only possible
	// cause of a message.
	EXPECT_TRUE(WindowNotifier::ChangeNotices(&window, window, 0, 1).empty());

	window.workspaces = 1u << 0 | 1u << 1;
	std::vector<BMessage> notices = WindowNotifier::ChangeNotices(&window, window, 0, 1);
	ASSERT_EQ(1u, notices.size());
	EXPECT_EQ(1, Int32(notices[0], "workspace"));
	EXPECT_EQ(1, Bool(notices[0], "active"));

	// A window on the old workspace alone is still told, with active false, because it goes out of
	// view.
	window.workspaces = 1u << 0;
	notices = WindowNotifier::ChangeNotices(&window, window, 0, 1);
	ASSERT_EQ(1u, notices.size());
	EXPECT_EQ(0, Bool(notices[0], "active"));
}


// The messages carry the new frame and the old and new workspaces.
TEST(WindowNotifierTest, NoticesCarryTheNewState)
{
	ServerWindow before;
	before.frame = BRect(10, 10, 109, 109);
	ServerWindow after = before;
	after.frame = BRect(20, 40, 69, 59);
	after.workspaces = 1u << 3;
	std::vector<BMessage> notices = WindowNotifier::ChangeNotices(&before, after, 0, 0);
	// The checks below index by position: move, resize, workspaces. Stopping here on a wrong count
	// keeps them within the vector.
	ASSERT_EQ(3u, notices.size());
	BPoint where;
	EXPECT_EQ(B_OK, notices[0].FindPoint("where", &where));
	EXPECT_EQ(BPoint(20, 40), where);
	// A BRect's width is right minus left, one less than its pixels across: 69 - 20 = 49, and for
	// the height 59 - 40 = 19.
	EXPECT_EQ(49.0f, Float(notices[1], "width"));
	EXPECT_EQ(19.0f, Float(notices[1], "height"));
	// These are masks, not workspace numbers: the untouched default is bit 0, value 1, and 1u << 3
	// is 8.
	EXPECT_EQ(1, Int32(notices[2], "old"));
	EXPECT_EQ(8, Int32(notices[2], "new"));
}

} // namespace
