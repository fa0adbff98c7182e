#ifndef V_UTILITY_H
#define V_UTILITY_H

#include <AppFileInfo.h>
#include <MediaDefs.h>
#include <Messenger.h>
#include <Point.h>
#include <Rect.h>

class BDirectory;
class BFont;
class BHandler;
class BMenu;
class BPath;
class BWindow;
struct dormant_node_info;

// Small functions shared by the program's windows. Static members only.
class VUtility {
public:
	// The top-left corner of every new window: (85, 104), or (145, 104)
	// when the Deskbar covers (85, 104). Callable from any thread.
	static BPoint StandardWindowLocation();

	// The offset that centres inner in a rectangle of outer's size whose
	// top-left corner is (0, 0); only outer's size counts.
	static BPoint CenteringOffset(BRect outer, BRect inner);

	// Every item of the menu and of its submenus, depth first in item
	// order, the item that carries a submenu before the submenu's items.
	static void SetTargetForItems(BMenu& menu, BMessenger messenger);
	// The same with the handler as target (and its own looper).
	static void SetTargetForItems(BMenu& menu, BHandler* handler);

	// The first of the application's windows that is frontmost, or active;
	// null when none is.
	static BWindow* FrontWindow();
	static BWindow* ActiveWindow();

	// Ascent, descent and leading together.
	static float GetFontHeight(const BFont& font);

	// The maker's folder "Marrowdale" in the user's settings folder, made
	// (with the settings folder) when create is set and it is missing.
	// B_FILE_EXISTS when something other than a folder has the name,
	// B_ENTRY_NOT_FOUND when it is missing and create is clear. The
	// caller's object is written only on success.
	static status_t FindMarrowdaleDirectory(BPath* path, bool create);
	static status_t FindMarrowdaleDirectory(BDirectory* directory, bool create);

	// The version record of that kind from the file's resources; info is
	// written only on success.
	static status_t GetVersionInfo(const char* path, version_info* info, version_kind kind);

	// A media record on standard output, one labelled field a line, for
	// diagnosis; each flushes when done.
	static void Dump(const media_format& format);
	static void Dump(const media_raw_video_format& format);
	static void Dump(const media_video_display_info& info);
	static void Dump(const media_raw_audio_format& format);
	static void Dump(const media_multi_audio_info& info);
	static void Dump(const media_multi_audio_format& format);
	static void Dump(const media_encoded_audio_format& format);
	static void Dump(const media_encoded_video_format& format);
	// Prints nothing.
	static void Dump(const dormant_node_info& info);

private:
	VUtility() = delete;
};

#endif
