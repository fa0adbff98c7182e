#ifndef _CODEC_LIBRARY_H
#define _CODEC_LIBRARY_H

// Keeps FFmpeg's own messages off the standard error stream, once for the
// process: what reads and writes media reports its own failures, in one
// line each.
void QuietLibraryLog();

#endif
