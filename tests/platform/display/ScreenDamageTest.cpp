/*
 * Checks that damage gathers into one region between takes, dated by its first non-empty piece.
 */
#include "ScreenDamage.h"

#include <gtest/gtest.h>

#include <OS.h>


TEST(ScreenDamageTest, OnlyTheFirstDamageSinceTheLastPresentWakesAndDatesThemAll)
{
	ScreenDamage damage;
	BRegion taken;
	bigtime_t since = 0;

	// Nothing to show wakes no one.
	EXPECT_FALSE(damage.Include(BRegion()));
	// Edges are inclusive, so right 4 before left 5 holds no pixel.
	EXPECT_FALSE(damage.Include(clipping_rect { 5, 5, 4, 4 }));
	EXPECT_TRUE(damage.IsEmpty());
	EXPECT_FALSE(damage.Take(&taken, &since));

	// The second round fails if Take leaves the old date behind.
	for (int32 round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		bigtime_t before = system_time();
		EXPECT_TRUE(damage.Include(clipping_rect { 0, 0, 9, 9 }));
		// A later damage, on a clock that has moved on, joins the first.
		bigtime_t between = system_time();
		// Without a later clock value, a date wrongly renewed below could still equal between and
		// pass.
		while (system_time() <= between) {
		}
		EXPECT_FALSE(damage.Include(BRegion(BRect(20, 20, 29, 29))));
		EXPECT_FALSE(damage.Include(clipping_rect { 40, 0, 49, 9 }));
		ASSERT_TRUE(damage.Take(&taken, &since));
		EXPECT_GE(since, before);
		EXPECT_LE(since, between);
		BRegion expected(BRect(0, 0, 9, 9));
		expected.Include(BRect(20, 20, 29, 29));
		expected.Include(BRect(40, 0, 49, 9));
		EXPECT_TRUE(taken == expected);
		EXPECT_TRUE(damage.IsEmpty());
	}
}
