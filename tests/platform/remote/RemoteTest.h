#ifndef VIX2_TESTS_REMOTE_TEST_H
#define VIX2_TESTS_REMOTE_TEST_H

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PeerProcess.h"
#include "PrivateRuntimeFolder.h"

// Tests with a second program, each in a runtime folder of its own.
class RemoteTest : public testing::Test {
protected:
	static constexpr const char* kPeerSignature = "application/x-vnd.vix2-test-peer";

	void SetUp() override
	{
		fRuntime = std::make_unique<PrivateRuntimeFolder>();
		ASSERT_TRUE(fRuntime->IsValid());
		fBase = fRuntime->Base();
		fFolder = fRuntime->Folder();
	}

	void TearDown() override { fRuntime.reset(); }

	bool StartPeer(
		PeerProcess& peer, const char* program = REMOTE_PEER, const char* option = nullptr)
	{
		std::vector<std::string> arguments = { program, kPeerSignature };
		if (option != nullptr)
			arguments.push_back(option);
		// The peer prints "ready" from ReadyToRun(), so on success its message loop is running.
		// False means it did not start or the line did not come.
		return peer.Start(arguments) && peer.WaitForLine("ready");
	}

	bool HasFile(const std::string& name) const { return fRuntime->HasFile(name); }

	// A raw connection to the socket of a program's team, or -1.
	int ConnectTo(team_id team) const { return fRuntime->Connect(team); }

	std::unique_ptr<PrivateRuntimeFolder> fRuntime;
	std::string fBase;
	std::string fFolder;
};

#endif
