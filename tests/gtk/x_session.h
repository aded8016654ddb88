#pragma once
// A private X session for the desktop tests: Xvfb on a free display, openbox and a session D-Bus, started
// once per test program and ended with it. Without Xvfb the tests skip.
#include <string>

namespace tavimore::test {

struct XSession {
    bool ready = false;
    std::string skip_reason;
};

// The session of this test program (started by a global test environment before the first test).
const XSession& x_session();

#define TAVIMORE_REQUIRE_X_SESSION()                                                  \
    do {                                                                              \
        if (!::tavimore::test::x_session().ready)                                     \
            GTEST_SKIP() << ::tavimore::test::x_session().skip_reason;                \
    } while (false)

}  // namespace tavimore::test
