// The test doubles behave like the real platform where tests rely on it:
// write failures, denied opens, modes, text mode, renames and the end of a
// key script.
#include "platform/fake.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FakeFileSystem, WritesFailAfterTheBudget) {
  FakePlatform p;
  auto f = p.fs.open("A.DAT", "w+b");
  ASSERT_TRUE(f);
  p.fs.fail_writes_after(5);
  EXPECT_EQ(f->write("0123456789", 10), 5u);  // a full disk: part of the write
  EXPECT_EQ(f->write("x", 1), 0u);            // then nothing
  EXPECT_FALSE(f->put("more"));
  EXPECT_EQ(*p.fs.contents("a.dat"), "01234");
  p.fs.fail_writes_after(-1);
  EXPECT_TRUE(f->put("!"));
  EXPECT_EQ(*p.fs.contents("A.DAT"), "01234!");

  // In text mode the count is of the caller's bytes, CR LF pairs whole.
  auto t = p.fs.open("T.TXT", "w");
  p.fs.fail_writes_after(4);
  EXPECT_EQ(t->write("a\nb\n", 4), 3u);  // "a\r\nb" went out; the second \n did not
  auto u = p.fs.open("U.TXT", "w");
  p.fs.fail_writes_after(2);
  EXPECT_EQ(u->write("a\n", 2), 1u);  // "a\r": the line end did not make it
}

TEST(FakeFileSystem, ModesAndDeniedOpens) {
  FakePlatform p;
  p.fs.add_file("DIR\\Old.Dat", "abc");
  EXPECT_FALSE(p.fs.open("NEW.DAT", "rb"));
  EXPECT_FALSE(p.fs.open("NEW.DAT", "r+b"));
  EXPECT_FALSE(p.fs.open("NODIR\\NEW.DAT", "w+b"));
  auto r = p.fs.open("dir/old.dat", "rb");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->write("x", 1), 0u);  // read-only
  auto a = p.fs.open("DIR\\OLD.DAT", "ab");
  a->seek(0, Whence::kSet);
  a->put("d");  // append mode always writes at the end
  EXPECT_EQ(*p.fs.contents("DIR\\OLD.DAT"), "abcd");
  EXPECT_EQ(p.fs.find("dir\\*.DAT").at(0).name, "Old.Dat");
  p.fs.deny_open("DIR\\OLD.DAT");
  EXPECT_FALSE(p.fs.open("dir\\old.dat", "rb"));
  EXPECT_TRUE(p.fs.exists("dir\\old.dat"));
}

TEST(FakeFileSystem, RenameNeverReplaces) {
  FakePlatform p;
  p.fs.add_file("A", "a");
  p.fs.add_file("B", "b");
  EXPECT_FALSE(p.fs.rename("A", "b"));
  EXPECT_TRUE(p.fs.rename("a", "C"));
  EXPECT_EQ(*p.fs.contents("C"), "a");
  EXPECT_FALSE(p.fs.contents("A"));
}

TEST(FakeConsole, ScriptEndsWithEndOfInput) {
  FakePlatform p;
  p.console.type("y");
  p.console.type_extended(72);
  EXPECT_EQ(p.console.read_key(), 'y');
  EXPECT_EQ(p.console.read_key(), 0);
  EXPECT_EQ(p.console.read_key(), 72);
  EXPECT_FALSE(p.console.key_waiting());
  EXPECT_EQ(p.console.read_key(), kEndOfInput);
  EXPECT_EQ(p.console.read_key(), kEndOfInput);
}

}  // namespace
}  // namespace platform
