// A small application for the tests that need a second program.
//
//   remote_peer SIGNATURE [--window | --gate FIFO]
//
// With --gate, it makes its application only once the test opens FIFO for
// writing, so that several start at the same moment. It prints "ready PID" once its message loop
// runs and "activated" whenever another program activates it; 'cnt?' is
// answered with the connections its transport holds; a constructor that fails prints
// "refused" and the error, and the program returns 1.

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include <Application.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include "MessageTransport.h"


namespace {

class PeerApp : public BApplication {
public:
	PeerApp(const char* signature, bool window, status_t* status)
		: BApplication(signature, status),
		  fWindow(window)
	{
	}

	~PeerApp() override
	{
		for (BMessage* message : fUnanswered)
			delete message;
	}

	void ReadyToRun() override
	{
		if (fWindow) {
			BWindow* window = new BWindow(BRect(50, 60, 249, 159), "Peer", B_TITLED_WINDOW, 0);
			window->Show();
		}
		printf("ready %d\n", int(getpid()));
		fflush(stdout);
	}

	void AppActivated(bool active) override
	{
		if (active) {
			printf("activated\n");
			fflush(stdout);
		}
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case 'ping': {
				BMessage pong('pong');
				pong.AddInt32("team", getpid());
				pong.AddBool("remote", message->IsSourceRemote());
				message->SendReply(&pong);
				break;
			}
			case 'echo': {
				BMessage echo(*message);
				echo.what = 'ech!';
				message->SendReply(&echo);
				break;
			}
			case 'drop':
				// Handled, never answered.
				break;
			case 'big!': {
				// A reply larger than any frame may be.
				BMessage big('big!');
				std::vector<char> bytes(5 * 1024 * 1024, 'x');
				big.AddData("bytes", B_RAW_TYPE, bytes.data(), bytes.size());
				message->SendReply(&big);
				break;
			}
			case 'cnt?': {
				BMessage count('cnt!');
				count.AddInt32(
					"connections", int32(BPrivate::MessageTransport::Default().CountConnections()));
				message->SendReply(&count);
				break;
			}
			case 'mute':
				// Kept unanswered until the program ends.
				fUnanswered.push_back(DetachCurrentMessage());
				break;
			case 'call': {
				// Calls the sender back while the sender waits for this reply.
				BMessenger caller;
				BMessage answer;
				BMessage reply('rslt');
				if (message->FindMessenger("caller", &caller) == B_OK
					&& caller.SendMessage('ping', &answer) == B_OK)
					reply.AddMessage("answer", &answer);
				message->SendReply(&reply);
				break;
			}
			default:
				BApplication::MessageReceived(message);
				break;
		}
	}

private:
	bool fWindow;
	std::vector<BMessage*> fUnanswered;
};

}


int
main(int argc, char** argv)
{
	if (argc < 2)
		return 2;
	bool window = argc > 2 && strcmp(argv[2], "--window") == 0;
	if (argc > 3 && strcmp(argv[2], "--gate") == 0) {
		int gate = open(argv[3], O_RDONLY | O_CLOEXEC);
		if (gate < 0)
			return 3;
		close(gate);
	}
	status_t status = B_OK;
	PeerApp application(argv[1], window, &status);
	if (status != B_OK) {
		printf("refused %s\n", strerror(status));
		fflush(stdout);
		return 1;
	}
	application.Run();
	return 0;
}
