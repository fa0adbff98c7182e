/*
 * Receives bitmaps as messages, writes each to a new PNG file and reports the outcome to the
 * target. MakeSave() packs the bitmap's address, MessageReceived() takes it over, and _Save()
 * creates the file and runs the translator on it.
 */
#include "VPictureSaver.h"

#include <stdio.h>
#include <time.h>

#include <Bitmap.h>
#include <BitmapStream.h>
#include <Entry.h>
#include <File.h>
#include <Message.h>
#include <Path.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include "VKeptFile.h"


namespace {

const uint32 kSave = 'psvp';
const uint32 kSaved = 'psvd';

} // namespace


VPictureSaver::VPictureSaver(const BMessenger& target)
	: BLooper("picture saver"),
	  fTarget(target)
{
}


BMessage
VPictureSaver::MakeSave(BBitmap* picture, const char* sourceName)
{
	BMessage message(kSave);
	// Only the address travels, so the message must stay within this process and be handled just
	// once: handling it deletes the bitmap.
	message.AddPointer("picture", picture);
	message.AddString("source", sourceName != nullptr ? sourceName : "");
	return message;
}


void
VPictureSaver::MessageReceived(BMessage* message)
{
	if (message->what != kSave) {
		BLooper::MessageReceived(message);
		return;
	}
	void* pointer = nullptr;
	const char* source = "";
	message->FindString("source", &source);
	if (message->FindPointer("picture", &pointer) != B_OK || pointer == nullptr)
		return;
	BBitmap* picture = static_cast<BBitmap*>(pointer);
	BPath path;
	status_t status = _Save(picture, source, &path);
	// Deleted whether or not the save worked; _Save() only borrows it.
	delete picture;

	BMessage saved(kSaved);
	saved.AddString("source", source);
	if (status == B_OK) {
		fprintf(stderr, "vix2: picture saved to \"%s\"\n", path.Path());
		saved.AddString("path", path.Path());
	} else
		saved.AddInt32("error", status);
	fTarget.SendMessage(&saved);
}


status_t
VPictureSaver::_Save(BBitmap* picture, const char* sourceName, BPath* outPath)
{
	BFile file;
	status_t status = VKeptFile::Create(
		B_USER_PICTURES_DIRECTORY, sourceName, time(nullptr), "png", &file, outPath);
	if (status != B_OK)
		return status;
	BBitmapStream stream(picture);
	status
		= BTranslatorRoster::Default()->Translate(&stream, nullptr, nullptr, &file, B_PNG_FORMAT);
	BBitmap* detached;
	// Takes the picture back from the stream, as MessageReceived() still has to delete it.
	stream.DetachBitmap(&detached);
	// Closes the file before a failed one is removed.
	file.Unset();
	// Half a picture is no picture.
	if (status != B_OK)
		BEntry(outPath->Path()).Remove();
	return status;
}
