#ifndef _ACCELERANT_H
#define _ACCELERANT_H

#include <SupportDefs.h>

// A display mode as the screen's driver describes it. Programs hold the
// record whole and hand it back; only the window server looks inside.

typedef struct {
	uint32 pixel_clock; // kHz
	uint16 h_display;
	uint16 h_sync_start;
	uint16 h_sync_end;
	uint16 h_total;
	uint16 v_display;
	uint16 v_sync_start;
	uint16 v_sync_end;
	uint16 v_total;
	uint32 flags;
} display_timing;

typedef struct {
	display_timing timing;
	uint32 space; // a color_space
	uint16 virtual_width;
	uint16 virtual_height;
	uint16 h_display_start;
	uint16 v_display_start;
	uint32 flags;
} display_mode;

// display_timing flags.
enum {
	B_BLANK_PEDESTAL = 0x08000000,
	B_TIMING_INTERLACED = 0x10000000,
	B_POSITIVE_HSYNC = 0x20000000,
	B_POSITIVE_VSYNC = 0x40000000,
	B_SYNC_ON_GREEN = 0x80000000u
};

// display_mode flags.
enum {
	B_SCROLL = 1 << 0,
	B_8_BIT_DAC = 1 << 1,
	B_HARDWARE_CURSOR = 1 << 2,
	B_PARALLEL_ACCESS = 1 << 3,
	B_DPMS = 1 << 4,
	B_IO_FB_NA = 1 << 5
};

#endif
