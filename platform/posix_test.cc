// The real file system on a temporary directory: DOS paths on a Linux file
// system (backslashes, letter case of existing names), text mode, renames
// that never replace, wildcard search, file dates and absolute paths.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/real_test.h"

namespace platform {
namespace {

using RealFiles = testing::RealDirTest;

TEST_F(RealFiles, ExistingNamesAreFoundWhateverTheirCase) {
  // The directory and file are made with plain system calls in mixed case, so a match below must
  // come from the search in fs, not from an equal name.
  ASSERT_EQ(mkdir("Mail", 0777), 0);
  write_file("Mail/Abc.Msg", "hello");
  auto f = fs.open("MAIL\\ABC.MSG", "rb");
  ASSERT_TRUE(f);
  EXPECT_EQ(read_all(*f), "hello");
  EXPECT_TRUE(fs.exists("mail\\abc.msg"));
  EXPECT_TRUE(fs.is_directory("MAIL\\"));
  EXPECT_FALSE(fs.exists("MAIL\\ABD.MSG"));
  // Forward slashes work as well, and the name reported is the one on disk, not the one asked for.
  auto st = fs.stat("mail/ABC.msg");
  ASSERT_TRUE(st);
  EXPECT_EQ(st->name, "Abc.Msg");
  EXPECT_EQ(st->size, 5);

  // A new file goes into the existing directory, under the name as typed.
  auto n = fs.open("MAIL\\NEW.TXT", "wb");
  ASSERT_TRUE(n);
  n->put("x");
  // The handle is released before read_file opens the file through a stream of its own, so no
  // output is still waiting in a buffer.
  n.reset();
  EXPECT_EQ(read_file("Mail/NEW.TXT"), "x");
  // Opening a directory as a file fails; so does reading a missing file.
  EXPECT_FALSE(fs.open("MAIL", "rb"));
  EXPECT_FALSE(fs.open("NOPE.DAT", "rb"));
  EXPECT_FALSE(fs.open("NODIR\\X.DAT", "wb"));
}

TEST_F(RealFiles, TextModeWritesCrLfAndStopsReadingAtCtrlZ) {
  auto w = fs.open("T.TXT", "w");
  ASSERT_TRUE(w);
  w->put("one\ntwo\n");
  w.reset();
  EXPECT_EQ(read_file("T.TXT"), "one\r\ntwo\r\n");
  // If "t.txt" were taken as a new name, Linux would hold two files and T.TXT would lack the third
  // line.
  auto a = fs.open("t.txt", "at");
  ASSERT_TRUE(a);
  a->put("three\n");
  a.reset();
  EXPECT_EQ(read_file("T.TXT"), "one\r\ntwo\r\nthree\r\n");

  // The literal is split because a hex escape takes all hex digits that follow it: the "af" of
  // "after" would otherwise join \x1a.
  write_file("R.TXT", "a\r\nb\nc\r\n\x1a" "after");
  auto r = fs.open("R.TXT", "rt");
  ASSERT_TRUE(r);
  std::string line;
  ASSERT_TRUE(r->get_line(line, 80));
  EXPECT_EQ(line, "a\n");
  ASSERT_TRUE(r->get_line(line, 80));
  EXPECT_EQ(line, "b\n");
  ASSERT_TRUE(r->get_line(line, 80));
  EXPECT_EQ(line, "c\n");
  EXPECT_FALSE(r->get_line(line, 80));
  // Binary mode sees every byte.
  auto b = fs.open("R.TXT", "rb");
  // "a\r\n" is 3 bytes, "b\n" 2, "c\r\n" 3, Ctrl-Z 1 and "after" 5: 14 together.
  EXPECT_EQ(read_all(*b).size(), 14u);
}

TEST_F(RealFiles, RenameNeverReplaces) {
  write_file("A.DAT", "a");
  write_file("B.DAT", "b");
  EXPECT_FALSE(fs.rename("A.DAT", "B.DAT"));
  EXPECT_FALSE(fs.rename("a.dat", "b.dat"));  // the same files, other letter case
  EXPECT_EQ(read_file("A.DAT"), "a");
  EXPECT_EQ(read_file("B.DAT"), "b");
  EXPECT_TRUE(fs.rename("a.dat", "C.DAT"));
  EXPECT_FALSE(fs.exists("A.DAT"));
  EXPECT_EQ(read_file("C.DAT"), "a");
  EXPECT_FALSE(fs.rename("MISSING.DAT", "D.DAT"));
  EXPECT_FALSE(fs.exists("D.DAT"));
}

TEST_F(RealFiles, WildcardSearchIgnoresCase) {
  ASSERT_EQ(mkdir("mail", 0777), 0);
  // "MSG" has no dot, so *.MSG must pass it over although the letters fit.
  for (const char* n : {"mail/2.msg", "mail/10.MSG", "mail/1.Msg", "mail/x.txt", "mail/MSG"})
    write_file(n, "m");
  ASSERT_EQ(mkdir("mail/sub.msg", 0777), 0);
  std::string names;
  for (const auto& e : fs.find("MAIL\\*.MSG")) names += e.name + (e.is_directory ? "/ " : " ");
  // Names come in text order, not number order: '.' sorts before '0', so 1.Msg stands before
  // 10.MSG.
  EXPECT_EQ(names, "1.Msg 10.MSG 2.msg sub.msg/ ");
  names.clear();
  for (const auto& e : fs.find("Mail\\?.msg")) names += e.name + " ";
  EXPECT_EQ(names, "1.Msg 2.msg ");
  // Five files and the directory sub.msg make 6: as in DOS, *.* also takes a name without a dot.
  EXPECT_EQ(fs.find("mail\\*.*").size(), 6u);
  EXPECT_TRUE(fs.find("NODIR\\*.MSG").empty());
  ASSERT_EQ(chdir("mail"), 0);
  EXPECT_EQ(fs.find("*.msg").size(), 4u);
}

TEST_F(RealFiles, SetFileTime) {
  write_file("RULES.TXT", "r");
  std::time_t when = 946'724'340;  // 2000-01-01
  ASSERT_TRUE(fs.set_file_time("rules.txt", when));
  struct stat st;
  // The system's own stat is asked first, so a wrong conversion shared by set_file_time and
  // fs.stat would still show.
  ASSERT_EQ(::stat("RULES.TXT", &st), 0);
  EXPECT_EQ(st.st_mtime, when);
  EXPECT_EQ(fs.stat("RULES.TXT")->mtime, when);
  EXPECT_FALSE(fs.set_file_time("NONE.TXT", when));
}

TEST_F(RealFiles, AbsolutePath) {
  ASSERT_EQ(mkdir("Rules", 0777), 0);
  write_file("Rules/Echo.Rul", "r");
  char cwd[4096];
  // The path is asked from the system rather than taken from dir_, since /tmp may be a symbolic
  // link that getcwd resolves.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(fs.absolute_path("RULES\\ECHO.RUL"), std::string(cwd) + "/Rules/Echo.Rul");
  // The leading ".\" is dropped and the directory gets its case from the disk; the missing last
  // part stays as typed.
  EXPECT_EQ(fs.absolute_path(".\\rules\\NEW.RUL"), std::string(cwd) + "/Rules/NEW.RUL");
  EXPECT_EQ(fs.absolute_path("/etc/hostname"), "/etc/hostname");
}

TEST_F(RealFiles, MakeAndRemove) {
  EXPECT_TRUE(fs.make_directory("NEWDIR"));
  EXPECT_FALSE(fs.make_directory("newdir"));  // exists already, in another case
  EXPECT_TRUE(fs.is_directory("NewDir"));
  write_file("NEWDIR/F", "x");
  EXPECT_TRUE(fs.remove("newdir\\f"));
  EXPECT_FALSE(fs.exists("NEWDIR\\F"));
  EXPECT_FALSE(fs.remove("NEWDIR\\F"));
}

}  // namespace
}  // namespace platform
