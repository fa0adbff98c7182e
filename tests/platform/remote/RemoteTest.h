#ifndef VIX2_TESTS_REMOTE_TEST_H
#define VIX2_TESTS_REMOTE_TEST_H

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "PeerProcess.h"

// Every test gets a runtime folder of its own, which the peers it starts
// inherit, so that tests running at the same time never meet.
class RemoteTest : public testing::Test {
protected:
	static constexpr const char* kPeerSignature = "application/x-vnd.vix2-test-peer";

	void SetUp() override
	{
		char base[] = "/tmp/vix2-remote-test-XXXXXX";
		ASSERT_NE(mkdtemp(base), nullptr);
		fBase = base;
		setenv("XDG_RUNTIME_DIR", base, 1);
		fFolder = fBase + "/vix2";
	}

	void TearDown() override
	{
		std::error_code ignored;
		std::filesystem::remove_all(fBase, ignored);
	}

	bool StartPeer(
	    PeerProcess& peer, const char* program = REMOTE_PEER, const char* option = nullptr)
	{
		std::vector<std::string> arguments = { program, kPeerSignature };
		if (option != nullptr)
			arguments.push_back(option);
		return peer.Start(arguments) && peer.WaitForLine("ready");
	}

	bool HasFile(const std::string& name) const
	{
		struct stat info;
		return lstat((fFolder + "/" + name).c_str(), &info) == 0;
	}

	std::string fBase;
	std::string fFolder;
};

#endif
