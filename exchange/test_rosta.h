// Tests of the echo list: one entry in the published layout, and a fixture
// with the fake platform, a reader over a list and the records of
// CONVERTS.DAT.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/records.h"
#include "db/test_session.h"
#include "exchange/rosta.h"
#include "platform/fake.h"

namespace exchange::testing {

constexpr size_t kRec = db::v3echo::kEncodedLength;

// One entry in the published layout; the parts a test changes are arguments.
inline std::string entry(const std::string& tag = "FOO_ECHO  FOOKEY", const std::string& nodes =
                      "# Nodes: 120 Volume: 40/week Rule File: FOO.RUL",
                  const std::string& mods =
                      "Moderators: John Doe, 2:250/101, john@example.com\n"
                      "    jane@example.com, Jane Roe, 2:250/102.3\n",
                  const std::string& changed = "Last changed: 05-Jan-00 by Max Messenger, 2:250/1") {
  return tag + "\n" +
         "The Foo discussion echo\n"
         "First line of the description,\n"
         "  a line with Status: in it\n"
         "third line.\n"
         "Origin: Fidonet                            Group: Z2\n"
         "Distribution: Zone 2 backbone\n"
         "Some other line\n"
         "Gateways: none\n"
         "Language: English\n" +
         nodes + "\n" +
         "Flags: <Membership Req> <Read Only> <Real Names>\n"
         "Notes: Be nice\n" +
         mods + changed + "\n";
}

class RostaFixture : public ::testing::Test {
 protected:
  RostaFixture() {
    reset_state();
    p.clock.set(2026, 12, 23, 10, 0);
    db::set_text(session.cfg.database, "BRINDLE.DAT");
    session.cfg.ListKeeper.zone = 2;
  }
  ~RostaFixture() override { reset_state(); }

  // Reads the first entry of `text` into test_echo and its moderator
  // count into mod_count; the result of read_rosta_entry.
  int read_one(const std::string& text) {
    p.fs.add_file("LIST.TXT", text);
    file = platform::fs().open("LIST.TXT", "rb");
    reader = std::make_unique<RostaReader>(*file);
    return read_rosta_entry(session.cfg, test_echo, *reader, mod_count);
  }
  int read_next() { return read_rosta_entry(session.cfg, test_echo, *reader, mod_count); }

  std::vector<db::v3echo> converts() {
    std::vector<db::v3echo> v;
    auto data = p.fs.contents("CONVERTS.DAT");
    if (!data) return v;
    for (size_t at = 0; at + kRec <= data->size(); at += kRec) {
      db::v3echo e;
      db::decode(reinterpret_cast<const uint8_t*>(data->data() + at), e);
      v.push_back(e);
    }
    return v;
  }
  const db::v3echo& e() { return test_echo; }

  platform::FakePlatform p;
  std::unique_ptr<platform::File> file;
  std::unique_ptr<RostaReader> reader;
  int mod_count = -1;
};

}  // namespace exchange::testing
