// The shared ODBC connections of durable reader state and the statements a virtual reader sets up,
// over a driver table the test controls: dialects by product name, the lengths of the texts, the
// connection's result codes, and the password kept out of the log.
#include "presentation/store/odbc_database_connection.h"

#include <gtest/gtest.h>

#include <string>

#include "presentation/tests/store/fake_odbc_driver.h"
#include "presentation/tests/store/virtual_writer_fixture.h"

namespace {

using korvane::test::FakeOdbcDriver;
using korvane::test::listProperty;

// Tests share one group and one fake driver. A test sets fields of driver_ first and then
// connects, because the driver's answers shape the connection while it opens. Connections are not
// released one by one: deleting the group in TearDown is the only cleanup the tests do.
class OdbcConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    group_ = PRESOdbcDatabaseConnectionGroup_new();
    ASSERT_NE(nullptr, group_);
  }
  void TearDown() override { PRESOdbcDatabaseConnectionGroup_delete(group_); }
  // A user or password left out stays null, which the driver must be able to tell from a text that
  // was given. The pointers from c_str() hold only for the duration of the call.
  PRESOdbcDatabaseConnection *connect(const std::string &dsn, const char *user = nullptr,
                                      const char *password = nullptr) {
    return PRESOdbcDatabaseConnectionGroup_assertDatabaseConnection(group_, dsn.c_str(), user, password, &driver_.table,
                                                                    nullptr);
  }

  korvane::test::PresLogCapture log_;
  // The group is given the address of this object's table, so driver_ has to outlive group_. It
  // does, because TearDown deletes the group before the members are destroyed.
  FakeOdbcDriver driver_;
  PRESOdbcDatabaseConnectionGroup *group_ = nullptr;
};

// The whole product name is compared, not its beginning: "PostgreSQL 15" falls to the other
// dialect although "postgresql" is recognised in either case. An empty name is no error and also
// gives the other dialect.
TEST_F(OdbcConnectionTest, TheDialectComesFromTheProductNameWhateverItsLetterCase) {
  const struct {
    const char *product;
    int32_t dialect;
  } cases[] = {
      {"MySQL", PRES_ODBC_DIALECT_MYSQL},           {"mysql", PRES_ODBC_DIALECT_MYSQL},
      {"TIMESTEN", PRES_ODBC_DIALECT_TIMESTEN},     {"PostgreSQL", PRES_ODBC_DIALECT_POSTGRESQL},
      {"postgresql", PRES_ODBC_DIALECT_POSTGRESQL}, {"PostgreSQL 15", PRES_ODBC_DIALECT_OTHER},
      {"SQLite", PRES_ODBC_DIALECT_OTHER},          {"", PRES_ODBC_DIALECT_OTHER},
  };
  int n = 0;
  for (const auto &c : cases) {
    driver_.productName = c.product;
    // Each case needs its own DSN. A repeated one would return the connection already open, with
    // the dialect of the earlier product name.
    PRESOdbcDatabaseConnection *cx = connect("dsn" + std::to_string(n++));
    ASSERT_NE(nullptr, cx) << c.product;
    EXPECT_EQ(c.dialect, cx->dialect) << c.product;
  }
}

// The DSN alone finds the shared connection, and the credentials must then agree. A mismatch gives
// null instead of a second connection under the same name.
TEST_F(OdbcConnectionTest, AConnectionIsSharedOnlyWithTheSameCredentials) {
  PRESOdbcDatabaseConnection *first = connect("plant", "operator", "cocoa-bean-41");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("operator", driver_.connectedUser);
  EXPECT_EQ(first, connect("plant", "operator", "cocoa-bean-41"));
  // The three refusals differ from the open connection in the password alone, in both credentials
  // missing, and in the user name alone.
  EXPECT_EQ(nullptr, connect("plant", "operator", "another-secret"));
  EXPECT_EQ(nullptr, connect("plant", nullptr, nullptr));
  EXPECT_EQ(nullptr, connect("plant", "foreman", "cocoa-bean-41"));
  // Names are compared with their letter case.
  PRESOdbcDatabaseConnection *other = connect("Plant");
  ASSERT_NE(nullptr, other);
  EXPECT_NE(first, other);
  // Without a user name or password the driver is given null.
  EXPECT_FALSE(driver_.userGiven);
  // The first connect passed both texts, so false here has to come from the later open of "Plant".
  EXPECT_FALSE(driver_.passwordGiven);
  EXPECT_FALSE(log_.contains("cocoa-bean-41"));
  EXPECT_FALSE(log_.contains("another-secret"));
}

// Both sides of each limit are tried: a DSN of 512 characters passes and 513 fails, while a user
// name or password of 100 passes and 101 fails. The terminating null is not counted.
TEST_F(OdbcConnectionTest, TextLengthsAreChecked) {
  EXPECT_NE(nullptr, connect(std::string(512, 'd')));
  EXPECT_EQ(nullptr, connect(std::string(513, 'd')));
  EXPECT_TRUE(log_.contains("DSN too long"));
  const std::string long101(101, 'x');
  EXPECT_EQ(nullptr, connect("a", long101.c_str(), nullptr));
  EXPECT_TRUE(log_.contains("username too long"));
  EXPECT_NE(nullptr, connect("b", std::string(100, 'u').c_str(), std::string(100, 'p').c_str()));
  // The earlier messages go, so that what follows can only be about the password.
  log_.clear();
  const std::string secret = "Sesame-" + std::string(94, 'z');  // 101 characters
  EXPECT_EQ(nullptr, connect("c", nullptr, secret.c_str()));
  EXPECT_TRUE(log_.contains("password too long"));
  // Searching for the readable start of the password, not its 101 characters, also catches a copy
  // that was cut short in the log.
  EXPECT_FALSE(log_.contains("Sesame-"));
  EXPECT_TRUE(log_.contains("error opening database connection"));
}

// ODBC itself counts SQL_SUCCESS_WITH_INFO as a success. The connection code is stricter: it logs
// the driver's message and returns null.
TEST_F(OdbcConnectionTest, AConnectThatReportsInformationFails) {
  driver_.connectResult = SQL_SUCCESS_WITH_INFO;
  driver_.errorMessage = "connected with a warning";
  EXPECT_EQ(nullptr, connect("plant"));
  EXPECT_TRUE(log_.contains("ODBC error: connected with a warning"));
  EXPECT_EQ(1, driver_.freedEnvironments);  // the failed open is closed again
  driver_.connectResult = SQL_SUCCESS;
  // The same DSN opens once the driver reports plain success, so the failed attempt left no entry
  // in the group that would block or be shared.
  EXPECT_NE(nullptr, connect("plant"));
}

// The driver's own text repeats the password twice, and both places must be masked. "hazelnut-77"
// has 11 characters and becomes 11 asterisks, while the user name beside it stays readable.
TEST_F(OdbcConnectionTest, ThePasswordIsMaskedInTheDriversMessages) {
  driver_.connectResult = SQL_ERROR;
  driver_.errorMessage = "login failed for operator/hazelnut-77 (hazelnut-77)";
  EXPECT_EQ(nullptr, connect("plant", "operator", "hazelnut-77"));
  EXPECT_TRUE(log_.contains("ODBC error: login failed for operator/*********** (***********)"));
  EXPECT_FALSE(log_.contains("hazelnut-77"));
}

// A virtual reader on a connection of the PostgreSQL dialect, with the instance table.
TEST_F(OdbcConnectionTest, ThePostgresDialectCreatesBinaryColumnsAsBytea) {
  driver_.productName = "PostgreSQL";
  PRESOdbcDatabaseConnection *cx = connect("plant");
  ASSERT_NE(nullptr, cx);
  PRESReaderQueueVirtualWriterListProperty p = listProperty(PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE);
  PRESReaderQueueVirtualWriterList *list = PRESReaderQueueVirtualWriterList_new(&p, nullptr, nullptr);
  ASSERT_NE(nullptr, list);
  const MIGRtpsGuid zero = {{0, 0, 0}, 0};
  // The leading 0 leaves the restore flag off and the third value, 1, asks for the instance table.
  // The later tests use 1, 1, 0 for the opposite choice.
  const PRESReaderQueueVirtualReaderProperty property = {0, 1, 1, {0, 0, 0}, 256};
  PRESReaderQueueVirtualReader *vr = PRESReaderQueueVirtualWriterList_assertVirtualReader(list, &zero, &property, cx);
  ASSERT_NE(nullptr, vr);
  // Table and index names are a short prefix followed by 28 digits, which are zeros for the GUID
  // used here.
  const std::string names(28, '0');
  // Without the restore flag the old state goes first.
  EXPECT_EQ("DROP TABLE RS" + names, driver_.statements.at(0));
  // Positions in the statement list are checked, not just presence: the index is dropped before
  // the table it belongs to.
  EXPECT_EQ("DROP INDEX I1RI" + names, driver_.statements.at(1));
  EXPECT_EQ("DROP TABLE RI" + names, driver_.statements.at(2));
  const std::string create = driver_.startingWith("CREATE TABLE RS");
  EXPECT_EQ("CREATE TABLE RS" + names +
                " (     virtual_guid BYTEA,    instance_key_hash BYTEA,    last_sequence_number BIGINT,    "
                "sequence_number_intervals BYTEA,    PRIMARY KEY(virtual_guid, instance_key_hash))",
            create);
  EXPECT_EQ(std::string::npos, create.find("VARBINARY"));
  // Only the beginning of this statement is fixed. An empty result from startingWith means that no
  // recorded statement began with the text.
  EXPECT_NE("", driver_.startingWith("CREATE TABLE RI" + names + " (     instance_key_hash BYTEA,"));
  EXPECT_EQ("CREATE INDEX I1RI" + names + " ON RI" + names + " (last_source_timestamp) ",
            driver_.startingWith("CREATE INDEX"));
  // Application acknowledgement reads back the intervals along with the last number. The protocol
  // kind, in the next test, asks only for a minimum.
  EXPECT_EQ("SELECT virtual_guid, last_sequence_number, sequence_number_intervals FROM RS" + names,
            driver_.startingWith("SELECT virtual_guid"));
  // The list goes first, while the connection its reader uses is still open. The group closes that
  // connection in TearDown.
  PRESReaderQueueVirtualWriterList_delete(list);
}

TEST_F(OdbcConnectionTest, OtherDialectsKeepTheirColumnTypes) {
  const struct {
    const char *product;
    const char *intervalsColumn;
    const char *sequenceColumn;
  } cases[] = {
      {"TimesTen", "sequence_number_intervals VARBINARY(16)", "last_sequence_number TT_BIGINT"},
      {"MySQL", "sequence_number_intervals VARBINARY(16)", "last_sequence_number BIGINT"},
      {"SQLite", "sequence_number_intervals VARBINARY(16)", "last_sequence_number BIGINT"},
  };
  int n = 0;
  for (const auto &c : cases) {
    driver_.productName = c.product;
    // Statements of the previous product would otherwise satisfy the searches below, or break
    // those that expect nothing.
    driver_.statements.clear();
    PRESOdbcDatabaseConnection *cx = connect("dsn" + std::to_string(n++));
    ASSERT_NE(nullptr, cx);
    PRESReaderQueueVirtualWriterListProperty p = listProperty(PRES_PROTOCOL_ACKNOWLEDGMENT_MODE);
    PRESReaderQueueVirtualWriterList *list = PRESReaderQueueVirtualWriterList_new(&p, nullptr, nullptr);
    const MIGRtpsGuid guid = korvane::test::guidOf(5);
    const PRESReaderQueueVirtualReaderProperty property = {1, 1, 0, {0, 0, 0}, 0x7FFF};
    ASSERT_NE(nullptr, PRESReaderQueueVirtualWriterList_assertVirtualReader(list, &guid, &property, cx));
    const std::string create = driver_.startingWith("CREATE TABLE RS");
    EXPECT_NE(std::string::npos, create.find(c.intervalsColumn)) << c.product << ": " << create;
    // "last_sequence_number BIGINT" does not occur inside "last_sequence_number TT_BIGINT", so
    // this search does tell the two column types apart.
    EXPECT_NE(std::string::npos, create.find(c.sequenceColumn)) << c.product;
    EXPECT_NE(std::string::npos, create.find("virtual_guid BINARY(16)")) << c.product;
    // With the restore flag and no instance state, only the instance table goes.
    EXPECT_EQ("", driver_.startingWith("DROP TABLE RS"));
    EXPECT_NE("", driver_.startingWith("DROP TABLE RI"));
    EXPECT_EQ("", driver_.startingWith("CREATE TABLE RI"));
    // The protocol kind restores the smallest number of each virtual GUID.
    EXPECT_NE("", driver_.startingWith("SELECT virtual_guid, MIN(last_sequence_number) FROM RS"));
    PRESReaderQueueVirtualWriterList_delete(list);
  }
}

TEST_F(OdbcConnectionTest, AFailedPreparationFailsTheVirtualReader) {
  PRESOdbcDatabaseConnection *cx = connect("plant");
  PRESReaderQueueVirtualWriterListProperty p = listProperty(PRES_PROTOCOL_ACKNOWLEDGMENT_MODE);
  PRESReaderQueueVirtualWriterList *list = PRESReaderQueueVirtualWriterList_new(&p, nullptr, nullptr);
  // The failure is set only after connecting, so the connection opens normally and the error first
  // appears while the reader's statements are prepared.
  driver_.prepareResult = SQL_ERROR;
  driver_.errorMessage = "no such column";
  const MIGRtpsGuid guid = korvane::test::guidOf(5);
  const PRESReaderQueueVirtualReaderProperty property = {1, 1, 0, {0, 0, 0}, 0x7FFF};
  EXPECT_EQ(nullptr, PRESReaderQueueVirtualWriterList_assertVirtualReader(list, &guid, &property, cx));
  EXPECT_TRUE(log_.contains("ODBC error: no such column"));
  EXPECT_TRUE(log_.contains("!init odbc infrastucture"));
  // The half-built reader must not stay on the list, where deleting the list or a later lookup
  // would find it.
  EXPECT_EQ(0, list->virtualReaderList._size);
  PRESReaderQueueVirtualWriterList_delete(list);
}

}  // namespace
