#ifndef _APP_DEFS_H
#define _APP_DEFS_H

#include <SupportDefs.h>

// Message codes that the kits send and understand.
enum {
	B_ABOUT_REQUESTED = '_ABR',
	B_APP_ACTIVATED = '_ACT',
	B_ARGV_RECEIVED = '_ARG',
	B_CANCEL = '_CNC',
	B_KEY_DOWN = '_KYD',
	B_KEY_UP = '_KYU',
	B_MESSAGE_NOT_UNDERSTOOD = '_NUN',
	B_MINIMIZE = '_WMZ',
	B_MODIFIERS_CHANGED = '_MCH',
	B_MOUSE_DOWN = '_MDN',
	B_MOUSE_MOVED = '_MMV',
	B_MOUSE_UP = '_MUP',
	B_MOUSE_WHEEL_CHANGED = '_MWC',
	B_NO_REPLY = '_NRP',
	B_PULSE = '_PUL',
	B_QUIT_REQUESTED = '_QRQ',
	B_READY_TO_RUN = '_RTR',
	B_REFS_RECEIVED = '_RRC',
	B_REPLY = '_RPY',
	B_SCREEN_CHANGED = '_SCH',
	B_UNMAPPED_KEY_DOWN = '_UKD',
	B_VIEW_MOVED = '_VMV',
	B_VIEW_RESIZED = '_VRS',
	B_WINDOW_ACTIVATED = '_ACT',
	B_WINDOW_MOVED = '_WMV',
	B_WINDOW_RESIZED = '_WRS',
	B_WORKSPACE_ACTIVATED = '_WAC',
	B_WORKSPACES_CHANGED = '_WCG',
	B_ZOOM = '_WZM'
};

// Scripting commands.
enum {
	B_COUNT_PROPERTIES = 'PCNT',
	B_CREATE_PROPERTY = 'PCRT',
	B_DELETE_PROPERTY = 'PDEL',
	B_EXECUTE_PROPERTY = 'PEXE',
	B_GET_PROPERTY = 'PGET',
	B_GET_SUPPORTED_SUITES = 'SUIT',
	B_SET_PROPERTY = 'PSET'
};

// Data and editing messages.
enum {
	B_ARCHIVED_OBJECT = 'ARCV',
	B_COPY = 'COPY',
	B_CUT = 'CCUT',
	B_MIME_DATA = 'MIME',
	B_PASTE = 'PSTE',
	B_SAVE_REQUESTED = 'SAVE',
	B_SELECT_ALL = 'SALL',
	B_SIMPLE_DATA = 'DATA',
	B_UNDO = 'UNDO'
};

// The system cursors, in the classic 68-byte form: size (16), depth (1),
// hot spot y and x, 32 bytes of colour bits, 32 bytes of mask bits.
extern const uint8 B_HAND_CURSOR[];
extern const uint8 B_I_BEAM_CURSOR[];

#endif
