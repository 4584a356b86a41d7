// The program's start and end as a user meets them: the first start on an
// empty profile, the main window's position across starts, the ends by
// the close button and by SIGTERM, and the About dialog.
#include <gtest/gtest.h>

#include <signal.h>

#include "QuillonSession.h"

using namespace e2e;

namespace {

TEST(Startup, FirstStartShowsTheNotebookAndEndsWithZero) {
    QuillonSession s;
    ASSERT_TRUE(s.start());
    PmWindow frame = s.waitForWindow(byId(3000));
    ASSERT_TRUE(frame);
    s.idle();
    frame = s.mainFrame();
    EXPECT_EQ(frame.text(), "Quillon 1.31");
    s.screenshot(frame, "first_start");
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

}  // namespace
