// The mail setting of the tests that send rules, postings and submissions:
// the mail, secure-inbound and rules directories, made in the fake file
// system and named in the configuration, with the moderator, the list keeper
// and the origin line the messages carry.
#pragma once

#include "db/records.h"
#include "platform/fake.h"

namespace mail::testing {

inline void set_up_mail(platform::FakePlatform& p, db::Config& c) {
  using db::set_text;
  p.fs.make_directory("MAIL");
  p.fs.make_directory("SECURE");
  p.fs.make_directory("RULES");
  set_text(c.mailpath, "MAIL\\");
  set_text(c.secure, "SECURE\\");
  set_text(c.rulepath, "RULES\\");
  c.ruletype = 1;
  c.ListKeeper.zone = 2;
  c.ListKeeper.net = 250;
  c.ListKeeper.node = 100;
  set_text(c.ListKeeper.name, "Moder Ator");
  c.SubmitFrom = c.ListKeeper;
  set_text(c.OtherListKeeper.name, "List Keeper");
  c.OtherListKeeper.zone = 2;
  c.OtherListKeeper.net = 2;
  c.OtherListKeeper.node = 1;
  set_text(c.originline, "Our place");
}

}  // namespace mail::testing
