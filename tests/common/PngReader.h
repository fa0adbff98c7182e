#ifndef PNG_READER_H
#define PNG_READER_H

#include <string>
#include <vector>

#include <SupportDefs.h>

// Reads a PNG file as 8-bit R, G, B triplets, row after row; false when the
// file is missing or not a PNG.
bool ReadPng(const std::string& path, std::vector<uint8>* rgb, int32* width, int32* height);
// The same with each pixel's opacity: R, G, B, A quadruplets.
bool ReadPngWithAlpha(
	const std::string& path, std::vector<uint8>* rgba, int32* width, int32* height);

#endif
