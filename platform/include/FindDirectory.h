#ifndef _FIND_DIRECTORY_H
#define _FIND_DIRECTORY_H

#include <SupportDefs.h>

class BPath;
class BVolume;

// The well-known folders, as they lie on a Linux desktop.
enum directory_which {
	// $HOME
	B_USER_DIRECTORY = 3000,
	// $XDG_CONFIG_HOME, or $HOME/.config when that is unset or not absolute
	B_USER_SETTINGS_DIRECTORY = 3006,
	// $TMPDIR, or /tmp
	B_SYSTEM_TEMP_DIRECTORY = 1101,
	// The stand-in's own, for two folders a Linux desktop has: the user's
	// pictures, XDG_PICTURES_DIR of user-dirs.dirs in the settings folder,
	// else $HOME/Pictures; and the user's videos, $VIX2_VIDEO_DIR, else
	// XDG_VIDEOS_DIR of user-dirs.dirs, else $HOME/Videos.
	B_USER_PICTURES_DIRECTORY = 3900,
	B_USER_VIDEOS_DIRECTORY = 3901
};

// The path of a well-known folder. With createIt a missing folder is made,
// with any missing parents, private to its owner (mode 0700); without it
// the path is given whether or not the folder exists. There is one volume: volume
// must be null (the boot volume). B_ENTRY_NOT_FOUND when the user has no
// home folder, B_NOT_A_DIRECTORY when createIt finds something else there.
status_t find_directory(
	directory_which which, BPath* path, bool createIt = false, BVolume* volume = nullptr);

#endif
