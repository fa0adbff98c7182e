#include <set>

#include <gtest/gtest.h>

#include <BufferGroup.h>

#include "VBufferGroupKeeper.h"


namespace {

// A group that strikes itself off a list when it is deleted.
class ListedGroup : public BBufferGroup {
public:
	ListedGroup(std::set<char>* alive, char name)
		: fAlive(alive),
		  fName(name)
	{
		fAlive->insert(fName);
	}
	~ListedGroup() override { fAlive->erase(fName); }

private:
	std::set<char>* fAlive;
	char fName;
};


const media_source kFirst(100, 0);
const media_source kSecond(200, 0);

}


TEST(VBufferGroupKeeperTest, KeepsAHandedGroupUntilItsProducerAnswersALaterHandOver)
{
	std::set<char> alive;
	VBufferGroupKeeper keeper;

	// Never handed over: replaced, it goes at once.
	keeper.Replace(new ListedGroup(&alive, 'A'));
	keeper.Replace(new ListedGroup(&alive, 'B'));
	EXPECT_EQ(alive, (std::set<char> { 'B' }));

	uintptr_t b = keeper.HandOver(kFirst);
	keeper.Replace(new ListedGroup(&alive, 'C'));
	uintptr_t c = keeper.HandOver(kFirst);
	EXPECT_NE(b, c);
	// B's own hand-over answered says nothing of B; another producer's
	// answer nothing of the first's groups.
	keeper.Answered(b);
	keeper.Replace(new ListedGroup(&alive, 'D'));
	keeper.Answered(keeper.HandOver(kSecond));
	EXPECT_EQ(alive, (std::set<char> { 'B', 'C', 'D' }));
	// The first producer has taken up C: it is done with B.
	keeper.Answered(c);
	EXPECT_EQ(alive, (std::set<char> { 'C', 'D' }));
	// An answer twice, or to nothing kept, changes nothing.
	keeper.Answered(c);
	keeper.Answered(c + 1000);
	EXPECT_EQ(keeper.CountGroups(), 2);

	// A hand-over that was never sent leaves the group no one's.
	keeper.Replace(new ListedGroup(&alive, 'E'));
	keeper.Unsent(keeper.HandOver(kFirst));
	keeper.Replace(new ListedGroup(&alive, 'F'));
	EXPECT_EQ(alive, (std::set<char> { 'C', 'D', 'F' }));

	// A hand-over its producer refused leaves it with what it held, and
	// the group refused no one's; a refused fence counts as answered.
	keeper.Refused(keeper.HandOver(kFirst));
	keeper.Replace(new ListedGroup(&alive, 'G'));
	EXPECT_EQ(alive, (std::set<char> { 'C', 'D', 'G' }));
	keeper.Refused(keeper.Fence(kFirst));
	EXPECT_EQ(alive, (std::set<char> { 'D', 'G' }));
}


TEST(VBufferGroupKeeperTest, AnAnsweredFenceFreesWhatItsProducerWasHandedAndNoMore)
{
	std::set<char> alive;
	{
		VBufferGroupKeeper keeper;
		keeper.Replace(new ListedGroup(&alive, 'A'));
		keeper.HandOver(kFirst);
		keeper.Replace(new ListedGroup(&alive, 'B'));
		keeper.HandOver(kFirst);
		// Disconnected while it holds B, the current group.
		uintptr_t fence = keeper.Fence(kFirst);
		EXPECT_EQ(keeper.Current(), nullptr);
		// Moves while nothing is connected.
		keeper.Replace(new ListedGroup(&alive, 'C'));
		keeper.Replace(new ListedGroup(&alive, 'D'));
		// Connected to the second producer before the first answers.
		keeper.HandOver(kSecond);
		uintptr_t later = keeper.Fence(kSecond);
		keeper.Replace(new ListedGroup(&alive, 'E'));
		keeper.HandOver(kFirst);
		EXPECT_EQ(alive, (std::set<char> { 'A', 'B', 'D', 'E' }));

		keeper.Answered(fence);
		EXPECT_EQ(alive, (std::set<char> { 'D', 'E' }));
		// A fence that could not be sent lets nothing go.
		keeper.Unsent(later);
		keeper.Answered(later);
		EXPECT_EQ(alive, (std::set<char> { 'D', 'E' }));
	}
	// The keeper's end takes every group with it.
	EXPECT_TRUE(alive.empty());
}


TEST(VBufferGroupKeeperTest, AnAnswerLetsGoOnlyOfWhatItsProducerWasHandedBeforeIt)
{
	std::set<char> alive;
	VBufferGroupKeeper keeper;
	keeper.Replace(new ListedGroup(&alive, 'A'));
	uintptr_t a = keeper.HandOver(kFirst);
	keeper.Replace(new ListedGroup(&alive, 'B'));
	keeper.HandOver(kFirst);
	keeper.Replace(new ListedGroup(&alive, 'C'));
	uintptr_t c = keeper.HandOver(kFirst);
	// A late answer: nothing handed over after it goes.
	keeper.Answered(a);
	EXPECT_EQ(alive, (std::set<char> { 'A', 'B', 'C' }));
	// The answer to the current group's hand-over lets go of all before.
	keeper.Answered(c);
	EXPECT_EQ(alive, (std::set<char> { 'C' }));

	// A hand-over that never reached its producer, of a group replaced
	// since: no one holds that group.
	uintptr_t unsent = keeper.HandOver(kFirst);
	keeper.Replace(new ListedGroup(&alive, 'D'));
	keeper.Unsent(unsent);
	EXPECT_EQ(alive, (std::set<char> { 'D' }));
}


TEST(VBufferGroupKeeperTest, AGroupIsHeldByTheProducerItWasLastHandedTo)
{
	std::set<char> alive;
	VBufferGroupKeeper keeper;
	keeper.Replace(new ListedGroup(&alive, 'A'));
	keeper.HandOver(kFirst);
	// Another producer's fence leaves it current.
	keeper.Fence(kSecond);
	EXPECT_NE(keeper.Current(), nullptr);
	// Handed to the second producer, it goes with that one's fence.
	keeper.HandOver(kSecond);
	uintptr_t fence = keeper.Fence(kSecond);
	EXPECT_EQ(keeper.Current(), nullptr);
	keeper.Answered(fence);
	EXPECT_TRUE(alive.empty());
}
