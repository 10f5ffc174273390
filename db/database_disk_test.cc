// The database on the real file system: appending a record when the disk
// fills up.
#include <gtest/gtest.h>

#include <string>

#include "db/database.h"
#include "db/records.h"
#include "db/test_session.h"
#include "platform/platform.h"
#include "platform/real_test.h"

namespace db {
namespace {

using DatabaseOnDisk = platform::testing::RealDirTest;

// A disk that fills up while a record is appended: the file must be left as
// it was, also the stray bytes of a partial record at its end.
TEST_F(DatabaseOnDisk, AppendOnAFullDiskLeavesTheFileAsItWas) {
  std::string before;
  for (int i = 0; i < 2; ++i) {
    db::v3echo e;
    e.version = 3;
    db::set_text(e.areatag, i == 0 ? "ONE" : "TWO");
    before += db::encoded(e);
  }
  before += std::string(100, '\x55');
  write_file("BRINDLE.DAT", before);

  reset_state();
  session.db.attach(fs.open_random("BRINDLE.DAT", true), "BRINDLE.DAT");
  ASSERT_TRUE(session.db.is_open());
  db::set_text(test_echo.areatag, "THREE");
  test_echo.version = 3;

  // The file may grow by 1000 bytes only: less than one record.
  int result;
  {
    platform::testing::FileSizeLimit limit(before.size() + 1000);
    ASSERT_TRUE(limit.ok());
    result = db::append_current(session.db, test_echo);
  }

  EXPECT_NE(result, 0);
  session.db.close();
  EXPECT_EQ(read_file("BRINDLE.DAT"), before);

  // With room, the record lands on the record boundary.
  session.db.attach(fs.open_random("BRINDLE.DAT", true), "BRINDLE.DAT");
  EXPECT_EQ(db::append_current(session.db, test_echo), 0);
  session.db.close();
  std::string after = read_file("BRINDLE.DAT");
  EXPECT_EQ(after.size(), 3 * db::v3echo::kEncodedLength);
  EXPECT_EQ(after.substr(2 * 2481 + 1, 6), std::string("THREE\0", 6));
  reset_state();
}

}  // namespace
}  // namespace db
