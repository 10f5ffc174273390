// The shared FidoNet address parser: one table of texts and the fields they
// must give, with the list keeper's zone configured as 2.
#include "db/address.h"

#include <gtest/gtest.h>

#include <string>

#include "db/test_session.h"

namespace db {
namespace {

// One row of the table: the text to parse, the expected return value, then every address field as
// it must stand after the call.
struct Case {
  const char* name;
  std::string text;
  int result;
  uint16_t zone, net, node, point;
  std::string domain;
};

TEST(ParseAddress, Table) {
  // In the code 1 row the literal is split because a hex escape takes all hex digits after it, so
  // "\x01" would swallow the "01". In the row with foreign characters, "2#5-0" gives net 250 and
  // "1x0-1" gives node 101.
  const Case cases[] = {
      {"full address", "2:250/101.3", 0, 2, 250, 101, 3, ""},
      {"no zone takes the configured one", "250/101", 0, 2, 250, 101, 0, ""},
      {"node only", "7", 0, 2, 0, 7, 0, ""},
      {"other zone", "1:105/42", 0, 1, 105, 42, 0, ""},
      {"domain after the address", "1:105/42.9@fidonet", 0, 1, 105, 42, 9, "fidonet"},
      {"domain cut to 23 characters", "3:1/2@abcdefghijklmnopqrstuvwxyz", 0, 3, 1, 2, 0,
       "abcdefghijklmnopqrstuvw"},
      {"letter first: domain only", "fidonet 1:2/3", 0, 2, 0, 0, 0, "fidonet 1:2/3"},
      {"letter first cut to 23", "Zabcdefghijklmnopqrstuvwxyz", 0, 2, 0, 0, 0,
       "Zabcdefghijklmnopqrstuv"},
      {"foreign characters skipped", "2:2#5-0/1x0-1", 0, 2, 250, 101, 0, ""},
      {"blank ends the node", "250/101 junk 9", 0, 2, 250, 101, 0, ""},
      {"line end ends the node", "250/101\r\n", 0, 2, 250, 101, 0, ""},
      {"code 1 character", "250/1\x01" "01", 1, 2, 250, 0, 0, ""},
      {"empty", "", 0, 0, 0, 0, 0, "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_state();
    session.cfg.ListKeeper.zone = 2;
    Node n;
    set_text(n.name, "Someone");
    set_text(n.email, "a@b");
    set_text(n.domain, "kept");
    // No row expects 99, so a number the parser fails to set shows up, even where 0 is wanted.
    n.zone = n.net = n.node = n.point = 99;
    EXPECT_EQ(parse_address(session.cfg, c.text, n), c.result);
    EXPECT_EQ(n.zone, c.zone);
    EXPECT_EQ(n.net, c.net);
    EXPECT_EQ(n.node, c.node);
    EXPECT_EQ(n.point, c.point);
    // Only the empty text keeps the preset domain; a text with numbers but no "@" must clear it.
    EXPECT_EQ(text(n.domain), c.domain);
    EXPECT_EQ(text(n.name), "Someone");
    EXPECT_EQ(text(n.email), "a@b");
  }
}

// The moderator's own address, typed without a zone, keeps the zone it had.
TEST(ParseAddress, IntoTheListKeeperItself) {
  reset_state();
  session.cfg.ListKeeper.zone = 2;
  // The node filled here is also the source of the default zone, so the parser must take the 2
  // before it overwrites that field.
  EXPECT_EQ(parse_address(session.cfg, "250/101", session.cfg.ListKeeper), 0);
  EXPECT_EQ(session.cfg.ListKeeper.zone, 2);
  EXPECT_EQ(session.cfg.ListKeeper.net, 250);
}

}  // namespace
}  // namespace db
