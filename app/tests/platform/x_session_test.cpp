#include <gtest/gtest.h>

// Xlib's macros (None, Bool ...) clash with GoogleTest: it comes after it.
#include <X11/Xlib.h>

#include "support/x_session.h"

#include <cstdlib>

namespace brindlet::testing {
namespace {

TEST(XSession, GivesADisplayWithAWindowManagerAndABus) {
  XSession& session = XSession::start();
  ASSERT_FALSE(session.display().empty());
  EXPECT_EQ(std::getenv("DISPLAY"), session.display());
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(DisplayWidth(d, DefaultScreen(d)), 1920);
  EXPECT_NE(XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True), None);
  XCloseDisplay(d);
  EXPECT_EQ(&XSession::start(), &session);
}

}  // namespace
}  // namespace brindlet::testing
