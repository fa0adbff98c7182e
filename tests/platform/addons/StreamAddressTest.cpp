#include <string>

#include <gtest/gtest.h>

#include "StreamAddress.h"

TEST(StreamAddressTest, APasswordIsNeverShown)
{
	const struct {
		const char* url;
		const char* shown;
	} cases[] = {
		{ "rtsp://admin:secret@192.168.1.20:554/live", "rtsp://admin:***@192.168.1.20:554/live" },
		{ "http://ann:p@ss:word@cam/stream.m3u8", "http://ann:***@cam/stream.m3u8" },
		{ "rtsp://:secret@cam/", "rtsp://:***@cam/" },
		// Nothing to hide: a user without a password, none at all, an '@'
		// or ':' past the host, something that is no address.
		{ "rtsp://admin@cam/live", "rtsp://admin@cam/live" },
		{ "udp://239.0.0.1:1234", "udp://239.0.0.1:1234" },
		{ "http://cam:8080/a@b:c", "http://cam:8080/a@b:c" },
		{ "http://cam/?user=a:b@c", "http://cam/?user=a:b@c" },
		{ "file:/home/ann/Videos/a:b@c.mkv", "file:/home/ann/Videos/a:b@c.mkv" },
		{ "", "" },
	};
	for (const auto& each : cases)
		EXPECT_EQ(StreamAddress::Shown(each.url), each.shown) << each.url;
}
