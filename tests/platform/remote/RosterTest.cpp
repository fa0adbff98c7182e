/*
 * Checks what be_roster reports about running programs against the files that stand for them in a
 * runtime folder private to each test. Real peer programs are started and, once one has printed
 * its "ready" line, look-ups by signature and by team are compared with the peer's process id. The
 * tests then end, kill or crowd the peers and look again, both through the roster and at the
 * ".app" and ".sock" files. Single launch is judged from the peers' output and exit codes: a
 * refused instance prints "refused" and returns 1.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Application.h>
#include <List.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>

#include "OtherAccount.h"
#include "RemoteTest.h"


namespace {

// The list carries team ids in the pointers themselves, not pointers to ids, so each item is cast
// back through intptr_t and must never be dereferenced. An empty list gives false.
bool
ListHolds(const BList& list, team_id team)
{
	for (int32 i = 0; i < list.CountItems(); i++) {
		if (team_id(intptr_t(list.ItemAt(i))) == team)
			return true;
	}
	return false;
}


// The bare file name of a team's roster entry, such as "4000000.app" for team 4000000. HasFile()
// takes it as it is; a full path needs fFolder in front.
std::string
Entry(team_id team)
{
	return std::to_string(team) + ".app";
}


std::string
Socket(team_id team)
{
	return std::to_string(team) + ".sock";
}

}


TEST_F(RemoteTest, APeerIsListedWhileItRunsAndGoneWhenItQuits)
{
	PeerProcess peer;
	ASSERT_TRUE(StartPeer(peer));

	EXPECT_TRUE(be_roster->IsRunning(kPeerSignature));
	EXPECT_EQ(be_roster->TeamFor(kPeerSignature), peer.Pid());
	BList teams;
	be_roster->GetAppList(kPeerSignature, &teams);
	EXPECT_EQ(teams.CountItems(), 1);
	EXPECT_TRUE(ListHolds(teams, peer.Pid()));
	BList everyone;
	be_roster->GetAppList(&everyone);
	EXPECT_TRUE(ListHolds(everyone, peer.Pid()));

	app_info info;
	ASSERT_EQ(be_roster->GetRunningAppInfo(peer.Pid(), &info), B_OK);
	EXPECT_STREQ(info.signature, kPeerSignature);
	EXPECT_STREQ(info.name, "remote_peer");
	EXPECT_EQ(info.team, peer.Pid());
	// The flags may carry more than the launch mode, so only the bits under the mask are compared.
	EXPECT_EQ(info.flags & B_LAUNCH_MASK, uint32(B_MULTIPLE_LAUNCH));
	EXPECT_GE(info.port, 0);

	BMessenger messenger(kPeerSignature);
	BMessage reply;
	ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
	bool quit = false;
	EXPECT_EQ(reply.FindBool("result", &quit), B_OK);
	EXPECT_TRUE(quit);
	// The reply can arrive while the peer is still shutting down. Only after its exit can the
	// roster and the folder be expected to have forgotten it.
	EXPECT_EQ(peer.Wait(), 0);

	// Kept apart because info is handed over again as the output of the look-up below.
	team_id team = info.team;
	EXPECT_FALSE(be_roster->IsRunning(kPeerSignature));
	EXPECT_NE(be_roster->GetRunningAppInfo(team, &info), B_OK);
	EXPECT_FALSE(HasFile(Entry(team)));
	EXPECT_FALSE(HasFile(Socket(team)));
}


TEST_F(RemoteTest, AKilledPeerIsForgottenByTheNextLookUp)
{
	PeerProcess peer;
	ASSERT_TRUE(StartPeer(peer));
	team_id team = peer.Pid();
	peer.Kill(SIGKILL);
	// Death by a signal is reported as 128 plus its number, here 128 + 9 = 137.
	EXPECT_EQ(peer.Wait(), 128 + SIGKILL);
	// It had no chance to unregister.
	EXPECT_TRUE(HasFile(Entry(team)));

	// These look-ups are what clear the dead team's files away, so the check that the entry is
	// still there has to come before them.
	EXPECT_FALSE(be_roster->IsRunning(kPeerSignature));
	app_info info;
	EXPECT_NE(be_roster->GetRunningAppInfo(team, &info), B_OK);
	EXPECT_FALSE(HasFile(Entry(team)));
	EXPECT_FALSE(HasFile(Socket(team)));

	status_t status;
	BMessenger messenger(kPeerSignature, -1, &status);
	EXPECT_NE(status, B_OK);
	EXPECT_FALSE(messenger.IsValid());
}


TEST_F(RemoteTest, TheApplicationOfThisProcessRegistersAndUnregisters)
{
	// A socket left under this team's name by an earlier process that had
	// the same id: only a file, which the application replaces.
	std::string stale = fFolder + "/" + Socket(getpid());
	// No peer has run in this test, so nothing has made the folder yet, and bind() below needs it
	// to exist.
	ASSERT_EQ(mkdir(fFolder.c_str(), 0700), 0);
	{
		// The local variable hides the function of the same name even within its own initializer,
		// hence the leading colons.
		int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		struct sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		strncpy(address.sun_path, stale.c_str(), sizeof(address.sun_path) - 1);
		ASSERT_EQ(bind(socket, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)), 0);
		// Closing a bound Unix socket leaves its file behind, which is just the stale state wanted
		// here.
		close(socket);
	}
	{
		// The inner block ends the application's life before the checks that it is no longer
		// listed.
		BApplication application("application/x-vnd.vix2-roster-test");
		ASSERT_EQ(application.InitCheck(), B_OK);
		app_info info;
		ASSERT_EQ(be_roster->GetRunningAppInfo(getpid(), &info), B_OK);
		EXPECT_STREQ(info.signature, "application/x-vnd.vix2-roster-test");
		EXPECT_GE(info.port, 0);
		EXPECT_TRUE(BMessenger("application/x-vnd.vix2-roster-test").IsTargetLocal());
		// Listened on, and only by this user.
		struct stat status;
		ASSERT_EQ(stat(stale.c_str(), &status), 0);
		EXPECT_TRUE(S_ISSOCK(status.st_mode));
		EXPECT_EQ(status.st_mode & 0777, 0600u);
		int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		struct sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		strncpy(address.sun_path, stale.c_str(), sizeof(address.sun_path) - 1);
		// Connecting to the stale file would be refused, as nobody listens behind it. Success
		// shows that the application put its own listening socket in its place.
		EXPECT_EQ(connect(client, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)), 0)
			<< strerror(errno);
		close(client);
	}
	EXPECT_FALSE(be_roster->IsRunning("application/x-vnd.vix2-roster-test"));
	EXPECT_FALSE(HasFile(Entry(getpid())));
}


TEST_F(RemoteTest, ASecondSingleLaunchInstanceActivatesTheFirstAndReturnsOne)
{
	PeerProcess first;
	ASSERT_TRUE(StartPeer(first, SINGLE_LAUNCH_PEER));

	PeerProcess second;
	// Started directly, since StartPeer() waits for a "ready" line that a refused instance never
	// prints.
	ASSERT_TRUE(second.Start({ SINGLE_LAUNCH_PEER, kPeerSignature }));
	EXPECT_TRUE(second.WaitForLine("refused Already running"));
	EXPECT_EQ(second.Wait(), 1);
	EXPECT_TRUE(first.WaitForLine("activated"));

	BList teams;
	be_roster->GetAppList(kPeerSignature, &teams);
	EXPECT_EQ(teams.CountItems(), 1);
	EXPECT_TRUE(ListHolds(teams, first.Pid()));
}


// Things planted in the runtime folder under the names of roster entries are
// neither waited on nor followed nor believed nor removed: a look-up skips
// each with a line and returns at once, and single launch still finds the
// first.
TEST_F(RemoteTest, EntriesThatAreNoFilesOfTheUsersAreSkipped)
{
	PeerProcess first;
	ASSERT_TRUE(StartPeer(first, SINGLE_LAUNCH_PEER));
	// The kind is more than a label: it is pasted into the complaint expected below, so it has to
	// match the roster's wording exactly.
	struct Plant {
		const char* kind;
		std::function<int(const std::string&)> make;
	};
	const Plant kPlants[] = {
		{ "a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0600); } },
		{ "a folder", [](const std::string& path) { return mkdir(path.c_str(), 0700); } },
		{ "a symbolic link",
			[](const std::string& path) { return symlink("/dev/zero", path.c_str()); } },
		{ "a socket",
			[](const std::string& path) {
				// Binding creates the file, and it outlasts the close, so the result of bind()
				// alone tells whether the plant stands.
				int listening = socket(AF_UNIX, SOCK_STREAM, 0);
				struct sockaddr_un address = {};
				address.sun_family = AF_UNIX;
				strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
				int result = bind(listening, (struct sockaddr*)&address, sizeof(address));
				close(listening);
				return result;
			} },
	};
	std::vector<Plant> plants(std::begin(kPlants), std::end(kPlants));
	// A copy of the first's own entry, but another user's: only root can
	// make one.
	OtherAccount other;
	std::string original = fFolder + "/" + Entry(first.Pid());
	if (other.IsAvailable()) {
		// The copy's content is a valid entry of a running team, so its owner is what must get it
		// skipped.
		plants.push_back({ "another user's", [&](const std::string& path) {
							  std::error_code failed;
							  std::filesystem::copy_file(original, path, failed);
							  return failed ? -1 : lchown(path.c_str(), other.Id(), other.Id());
						  } });
	}
	// Teams that no process has now: whatever stands there is planted.
	team_id team = 4000000;
	std::vector<std::string> planted;
	// Paths are collected in the order of the plants, 4000000.app, 4000001.app and so on, so one
	// index serves both vectors later.
	for (const Plant& plant : plants) {
		planted.push_back(fFolder + "/" + Entry(team++));
		ASSERT_EQ(plant.make(planted.back()), 0) << plant.kind;
	}

	PeerProcess second;
	ASSERT_TRUE(second.Start({ SINGLE_LAUNCH_PEER, kPeerSignature }));
	EXPECT_TRUE(second.WaitForLine("refused Already running"));
	EXPECT_EQ(second.Wait(), 1);
	for (size_t i = 0; i < planted.size(); i++) {
		SCOPED_TRACE(plants[i].kind);
		EXPECT_NE(second.ErrorOutput().find("skipped the roster entry " + planted[i] + ": it is "
					  + plants[i].kind + ", not a file of this user's own"),
			std::string::npos)
			<< second.ErrorOutput();
		// lstat() looks at the symbolic link itself, where stat() would report on its target.
		struct stat info;
		EXPECT_EQ(lstat(planted[i].c_str(), &info), 0) << "left where it was";
	}
	BList teams;
	be_roster->GetAppList(kPeerSignature, &teams);
	EXPECT_EQ(teams.CountItems(), 1);
	EXPECT_TRUE(ListHolds(teams, first.Pid()));
}


TEST_F(RemoteTest, OfSingleLaunchInstancesStartedAtOnceExactlyOneRuns)
{
	const int kInstances = 6;
	// Each waits at the gate until it opens for all of them at once.
	std::string gatePath = fBase + "/gate";
	ASSERT_EQ(mkfifo(gatePath.c_str(), 0600), 0);
	PeerProcess instances[kInstances];
	// Nothing is printed before the gate opens, so waiting for "ready" here would stall the test.
	for (PeerProcess& instance : instances)
		ASSERT_TRUE(instance.Start({ SINGLE_LAUNCH_PEER, kPeerSignature, "--gate", gatePath }));
	// Gives the instances 0.2 s to reach their blocking open() of the FIFO, so that the writer's
	// open releases them together.
	snooze(200000);
	// Kept open, so that one that comes to the gate late passes too.
	int gate = open(gatePath.c_str(), O_WRONLY | O_CLOEXEC);
	ASSERT_GE(gate, 0);

	// An instance that neither gets ready nor exits with 1 and an empty error stream counts as
	// neither, so a crash makes the totals miss 1 and 5. Wait() is reached only without "ready",
	// because the running instance would not end by itself.
	int running = 0;
	int refused = 0;
	for (PeerProcess& instance : instances) {
		// Its first line says which it is.
		if (instance.WaitForLine("ready"))
			running++;
		else if (instance.Wait() == 1 && instance.ErrorOutput().empty())
			refused++;
	}
	close(gate);
	EXPECT_EQ(running, 1);
	EXPECT_EQ(refused, kInstances - 1);
	BList teams;
	be_roster->GetAppList(kPeerSignature, &teams);
	EXPECT_EQ(teams.CountItems(), 1);
}

TEST_F(RemoteTest, WithoutTheFlagsResourceAProgramRunsAnyNumberOfTimes)
{
	PeerProcess first;
	PeerProcess second;
	ASSERT_TRUE(StartPeer(first));
	// Returns true only once the second peer is ready too, so both are running when the list is
	// taken.
	ASSERT_TRUE(StartPeer(second));
	BList teams;
	be_roster->GetAppList(kPeerSignature, &teams);
	EXPECT_EQ(teams.CountItems(), 2);
}


TEST_F(RemoteTest, AnotherUsersSingleLaunchInstanceRunsBesideThisOne)
{
	if (getuid() != 0)
		GTEST_SKIP() << "switching to another user needs root";
	PeerProcess mine;
	ASSERT_TRUE(StartPeer(mine, SINGLE_LAUNCH_PEER));

	OtherAccount other;
	ASSERT_TRUE(other.IsAvailable());
	PeerProcess theirs;
	ASSERT_TRUE(
		theirs.Start({ SINGLE_LAUNCH_PEER, kPeerSignature }, other.Environment(), other.Id()));
	EXPECT_TRUE(theirs.WaitForLine("ready")) << theirs.ErrorOutput();

	// Both instances run now under one signature, yet this user's roster must list only its own.
	BList teams;
	be_roster->GetAppList(kPeerSignature, &teams);
	EXPECT_EQ(teams.CountItems(), 1);
	EXPECT_TRUE(ListHolds(teams, mine.Pid()));
	// The line must not come, so the whole timeout is spent whenever the test passes; it is
	// therefore kept short.
	EXPECT_FALSE(mine.WaitForLine("activated", 100000));
}
