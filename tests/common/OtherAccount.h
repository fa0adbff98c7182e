#ifndef VIX2_TESTS_OTHER_ACCOUNT_H
#define VIX2_TESTS_OTHER_ACCOUNT_H

#include <sys/types.h>

#include <string>
#include <vector>

// Another user for a test to run programs as: an id that no account and no
// process has, different for every test process, so that tests running at
// the same time never share one, with a home folder of its own and no
// runtime folder from the environment. Only root can have one.
class OtherAccount {
public:
	// offset tells apart the accounts of one test.
	explicit OtherAccount(int offset = 0);
	~OtherAccount();

	bool IsAvailable() const { return !fHome.empty(); }
	uid_t Id() const { return fId; }
	const std::string& Home() const { return fHome; }
	// The environment changes, for PeerProcess::Start().
	std::vector<std::string> Environment() const;

	OtherAccount(const OtherAccount&) = delete;
	OtherAccount& operator=(const OtherAccount&) = delete;

private:
	uid_t fId;
	std::string fHome;
};

#endif
