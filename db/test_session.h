// The program state of the tests: the session that tests hand to the code
// under test, and the reset that gives each test a freshly started program.
// Both are defined by the test program (frame/test_program.cc), which is
// linked into the tests, the fuzz targets and the benchmarks, never into
// brindle: the real program's session belongs to its frame.
#pragma once

#include "db/session.h"

extern db::Session session;

// A record for a test to fill, read into and hand to the code under test
// (the program's commands and editor hold their own records).
extern db::v3echo test_echo;

// A fresh session, a fresh test record, a fresh screen state and no logs: the state of a freshly
// started program (closing any files the old session held).
void reset_state();
