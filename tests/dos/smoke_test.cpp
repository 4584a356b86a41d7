/*
 * Checks that two shorts or one long packed into an MPARAM come back unchanged, even with the top
 * bit set.
 */
#include <gtest/gtest.h>
#include "os2.h"

TEST(ParameterPacking, TwoShortsRoundTrip) {
    MPARAM mp = MPFROM2SHORT(0x1234, 0xFEDC);
    EXPECT_EQ(SHORT1FROMMP(mp), 0x1234);
    EXPECT_EQ(SHORT2FROMMP(mp), 0xFEDC);
    EXPECT_EQ(LONGFROMMP(MPFROMLONG(0xFFFFFFFFu)), 0xFFFFFFFFu);
}
