// The descriptions of the service's tables on the harness database, the service's own compares
// and prints, the per-worker semaphore and the built-in channel forwarder check.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "containers/cursor.h"
#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/channels/builtin_channel_forwarder.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/records/filtered_record.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/tests/service/service_fixture.h"
#include "presentation/writer/writer_record.h"

namespace korvane::test {
namespace {

using ServiceTablesTest = ServiceRecordTest;

// Every description makes its table on the participant's database; one record goes in, is found by
// its key and comes out again.
TEST_F(ServiceTablesTest, TheThirteenDescriptionsMakeTablesThatHoldRecords) {
  PRESPsServiceUserObjectSetting userObjects[PRES_PS_SERVICE_USER_OBJECT_COUNT] = {};
  // The pair is size and alignment: 24 bytes of user data aligned to 16. The other kinds stay
  // zero, which means no user area.
  userObjects[PRES_PS_SERVICE_USER_OBJECT_WRITER] = {24, 16};
  // A set drops duplicates, so the count after the loop also proves that no two tables share a
  // name.
  std::set<std::string> names;
  for (int32_t t = 0; t < PRES_PS_SERVICE_TABLE_COUNT; ++t) {
    PRESPsServiceTableDescription d{};
    // The table number goes into the message because the description has no name to show if this
    // call fails.
    ASSERT_EQ(PRESPsService_getTableDescription(&d, t, userObjects), 1) << t;
    names.insert(d.name);
    REDAWeakReference table{};
    REDACursorPerWorker *cursor = nullptr;
    const REDAFastBufferPoolGrowthProperty growth = {2, -1, -1};
    // An area of size 0 is passed as null instead of as an empty description. Both cases occur:
    // the pending writer match table has no read-only area and the filtered type writer table has
    // no read-write area.
    ASSERT_EQ(PRESParticipantTable_create(database_, &table, &cursor, 1, d.name, &d.key,
                                          d.readOnlyArea.size > 0 ? &d.readOnlyArea : nullptr,
                                          d.readWriteArea.size > 0 ? &d.readWriteArea : nullptr, nullptr,
                                          me_->tableEa, nullptr, nullptr, &growth, "test", worker_),
              1)
        << d.name << log_.text();
    // The key is filled with 0x11 so that insert and lookup use the same non-zero bytes. The extra
    // byte keeps the area buffers from being empty when their size is 0.
    std::vector<unsigned char> key(d.key.size, 0x11), ro(d.readOnlyArea.size + 1, 0), rw(d.readWriteArea.size + 1, 0);
    // Passes null for just those areas that were null when the table was created.
    insert(cursor, key.data(), d.readOnlyArea.size > 0 ? ro.data() : nullptr,
           d.readWriteArea.size > 0 ? rw.data() : nullptr);
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, cursor->_objectPerWorker));
    // An ASSERT, since the lookup needs a started cursor.
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    // An EXPECT, so that after a failed lookup the cursor is still finished and the table
    // destroyed.
    EXPECT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, key.data())) << d.name;
    // The cursor is finished before its table is destroyed.
    REDACursor_finish(c);
    PRESParticipantTable_destroy(database_, &table, &cursor, 1, worker_);
  }
  // Together with the list below this fixes the exact set: 13 distinct names, and each of the 13
  // listed ones among them.
  EXPECT_EQ(names.size(), 13u);
  for (const char *name :
       {"pres psWriter", "pres psReader", "pres psRemoteReader", "pres psRemoteWriter",
        "pres writer matching remote reader", "pres reader matching remote writer",
        "pres writer matching remote reader pending", "pres reader matching remote writer pending",
        "pres psReaderGroup", "pres psWriterGroup", "pres semaphore", "pres filtered writer remote reader",
        "pres filtered type writer"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
}

TEST_F(ServiceTablesTest, AreaSizesFollowTheRecordsAndTheirUserAreas) {
  PRESPsServiceUserObjectSetting userObjects[PRES_PS_SERVICE_USER_OBJECT_COUNT] = {};
  userObjects[PRES_PS_SERVICE_USER_OBJECT_WRITER] = {24, 64};
  PRESPsServiceTableDescription d{};
  ASSERT_EQ(PRESPsService_getTableDescription(&d, PRES_PS_SERVICE_TABLE_WRITER, userObjects), 1);
  // Rounds the record size up to the next multiple of 64, where the user area begins. A record of
  // 100 bytes would give 163 / 64 * 64 = 128; a size that is already a multiple of 64 stays as it
  // is.
  const size_t start = (sizeof(PRESPsServiceWriterRW) + 63) / 64 * 64;
  // Only the start is rounded. The total ends right after the 24 user bytes and is not padded to
  // 64 again.
  EXPECT_EQ(static_cast<size_t>(d.readWriteArea.size), start + 24);
  EXPECT_EQ(d.readWriteArea.alignment, 64);
  ASSERT_EQ(PRESPsService_getTableDescription(&d, PRES_PS_SERVICE_TABLE_READER, userObjects), 1);
  // The reader's setting is all zero, so the area is the bare record, with no padding added.
  EXPECT_EQ(static_cast<size_t>(d.readWriteArea.size), sizeof(PRESPsServiceReaderRW)) << "no reader user area";
  // Null settings are accepted for this table.
  ASSERT_EQ(PRESPsService_getTableDescription(&d, PRES_PS_SERVICE_TABLE_WRITER_MATCH_PENDING, nullptr), 1);
  EXPECT_EQ(d.readOnlyArea.size, 0);
  EXPECT_EQ(static_cast<size_t>(d.readWriteArea.size), sizeof(void *)) << "the pending twin holds a sample pointer";
  ASSERT_EQ(PRESPsService_getTableDescription(&d, PRES_PS_SERVICE_TABLE_FILTERED_TYPE_WRITER, nullptr), 1);
  // The key is 8 bytes followed directly by the weak reference, so padding between the two would
  // show up here.
  EXPECT_EQ(static_cast<size_t>(d.key.size), 8 + sizeof(REDAWeakReference));
  EXPECT_EQ(d.readWriteArea.size, 0);
  // INT32_MAX plus the record size does not fit in 32 bits. The function has to answer -1 rather
  // than a wrapped size.
  PRESPsServiceUserObjectSetting huge = {INT32_MAX, 8};
  EXPECT_EQ(PRESPsService_getAreaSizeWithUserObject(sizeof(PRESPsServiceWriterRW), &huge), -1);
  // The count is the first number past the last table, so it checks the upper bound: the call
  // returns 0.
  EXPECT_EQ(PRESPsService_getTableDescription(&d, PRES_PS_SERVICE_TABLE_COUNT, nullptr), 0);
}

// Filtered keys order by writer key, then the two flags, then the filter index last.
TEST(ServiceTableCompares, FilteredWriterRemoteReaderKeyOrder) {
  struct Case {
    PRESFilteredWrrKey left, right;
    int expected;
  };
  // In the first row the third word alone would say greater, 5 against 1, but the fourth word is 0
  // against 1 and decides first, so the result is -1. In the third row both flags are equal, and
  // only then does 5 against 1 give 1.
  const Case cases[] = {
      {{{1, 2}, 5, 0, 0}, {{1, 2}, 1, 1, 0}, -1},  // the third word is compared after the fourth
      {{{1, 2}, 5, 0, 0}, {{1, 2}, 1, 0, 1}, -1},  // ... and after the fifth
      {{{1, 2}, 5, 1, 1}, {{1, 2}, 1, 1, 1}, 1},
      {{{1, 2}, 0xFFFFFFFF, 0, 0}, {{1, 2}, 1, 0, 0}, 1},  // unsigned
      {{{2, 0}, 0, 0, 0}, {{1, 9}, 9, 1, 1}, 1},
      {{{1, 2}, 7, 1, 0}, {{1, 2}, 7, 1, 0}, 0},
      {{{1, 2}, 0, INT32_MIN, 0}, {{1, 2}, 0, INT32_MAX, 0}, -1},  // no overflow of a difference
  };
  for (const Case &c : cases) {
    // The exact values -1, 0 and 1 are required here, not just the sign.
    EXPECT_EQ(PRESFilteredWrrKey_compare(&c.left, &c.right), c.expected);
    // Swapping the sides must negate the result, which catches a compare that is not symmetric;
    // for equal keys it stays 0.
    EXPECT_EQ(PRESFilteredWrrKey_compare(&c.right, &c.left), -c.expected);
  }
}

TEST(ServiceTableCompares, RemoteReaderSecurityWordIsEqualWhenUnsetInBoth) {
  PRESPsServiceRemoteReaderRO a{};
  PRESPsServiceRemoteReaderRO b{};
  // Bit 31 is set in both words, so they count as equal although the low bits are 1 and 5.
  a.securityAttributes = 0x80000001u;
  b.securityAttributes = 0x80000005u;
  EXPECT_EQ(PRESPsServiceRemoteReaderRO_compare(&a, &b), 0);
  // Without bit 31 the words are compared by value, and 1 is less than 5.
  a.securityAttributes = 0x1;
  b.securityAttributes = 0x5;
  EXPECT_LT(PRESPsServiceRemoteReaderRO_compare(&a, &b), 0);
  // Now only one side has bit 31, so the rule for equality does not apply. Read as a signed
  // number, 0x80000000 is below 5.
  a.securityAttributes = 0x80000000u;
  EXPECT_LT(PRESPsServiceRemoteReaderRO_compare(&a, &b), 0) << "an unset mask orders as a negative word";
  // Makes the security words equal again, so that the version alone decides the next compare.
  b.securityAttributes = 0x80000000u;
  a.protocolVersion = 0x0201;
  b.protocolVersion = 0x0202;
  EXPECT_LT(PRESPsServiceRemoteReaderRO_compare(&a, &b), 0);
  b.protocolVersion = 0x0201;
  // The vendor forms the low half of the version word. b still has vendor 0, so 0x0201FFFF is
  // compared with 0x02010000 and a is greater.
  a.vendorId = 0xFFFF;  // the version word is signed: 0x0201FFFF still positive
  EXPECT_GT(PRESPsServiceRemoteReaderRO_compare(&a, &b), 0);
  PRESPsServiceRemoteWriterRO w1{}, w2{};
  // The remote writer records follow the same rule: bit 31 is set in both, so the differing low
  // bits do not count.
  w1.securityAttributes = 0x80000010u;
  w2.securityAttributes = 0x80000000u;
  EXPECT_EQ(PRESPsServiceRemoteWriterRO_compare(&w1, &w2), 0);
  // The only difference that counts now. The test asks for inequality and leaves the direction
  // open.
  w2.vendorValue.enable = 1;
  EXPECT_NE(PRESPsServiceRemoteWriterRO_compare(&w1, &w2), 0);
}

TEST_F(ServiceTablesTest, PrintsNameTheirValues) {
  PRESPsServiceReaderRW reader{};
  // The zeroed record has a null _endpoint. It is pointed at the record's own endpoint, which
  // receives the guid on the next line.
  reader._endpoint = &reader.endpoint;
  reader.endpoint._parent.parent.guid.objectId = 0x1234;
  // Larger than 32 bits can hold; cut to 32 bits it would print as 705032704.
  reader._propertyChangeEpoch = 5000000000LL;
  PRESPsServiceReaderRW_print(&reader, "reader", 0);
  // Searches the whole log collected so far, which is not cleared between the prints, so each
  // expected text has to differ from earlier output.
  auto printed = [this](const char *text) { return log_.text().find(text) != std::string::npos; };
  EXPECT_TRUE(printed("reader: guid 1234\n"));
  EXPECT_TRUE(printed("property change epoch 5000000000\n"));
  PRESPsServiceWriterGroupRW group{};
  group._groupEntity = &group.group;
  group.group._parent._parent.guid.objectId = 0x80000008;
  group._endpointCount = 3;
  PRESPsServiceGroupRW_print(&group, nullptr, 0);
  EXPECT_TRUE(printed("group id 80000008 number of endpoints 3"));
  PRESPsServiceRemoteWriterRW remoteWriter{};
  remoteWriter.strength = -7;
  PRESPsServiceRemoteWriterRW_print(&remoteWriter, nullptr, 0);
  EXPECT_TRUE(printed("strength = -7"));
  PRESPsServiceRemoteReaderRW remoteReader{};
  // Both parts are expected as eight upper-case hex digits with leading zeros, so 0xABC appears as
  // 00000ABC.
  remoteReader.minimumSeparation = {1, 0xABC};
  PRESPsServiceRemoteReaderRW_print(&remoteReader, nullptr, 0);
  EXPECT_TRUE(printed("{00000001,00000ABC}"));
  const PRESPsServiceMatchingKey key = {{{0xA, 0xB, 0xC}, 0xD}, 0xE};
  PRESPsServiceMatchingKey_print(&key, nullptr, 0);
  EXPECT_TRUE(printed("0xa, 0XB, 0XC, 0XD, 0XE"));
  // A null record must not be read; the print gives the label followed by NULL.
  PRESPsServiceWriterRW_print(nullptr, "w", 0);
  EXPECT_TRUE(printed("w: NULL"));
}

TEST_F(ServiceTablesTest, PerWorkerSemaphoreIsBinary) {
  REDAObjectPerWorker *perWorker =
      REDAWorkerFactory_createObjectPerWorker(factory_, "semaphore", &PRESPsService_createSemaphorePerWorker, nullptr,
                                              &PRESPsService_destroySemaphorePerWorker, nullptr);
  ASSERT_NE(perWorker, nullptr);
  auto *semaphore = static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(worker_, perWorker));
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(semaphore->kind, QEX_OSAPI_SEMAPHORE_KIND_BINARY);
  // The second request by the same worker has to return the same pointer, not a new semaphore.
  EXPECT_EQ(REDAWorker_assertObject(worker_, perWorker), semaphore) << "made on the first use only";
  REDAWorkerFactory_destroyObjectPerWorker(factory_, perWorker, worker_);
}

TEST_F(ServiceTablesTest, ForwarderCheckNamesEveryMissingFunction) {
  PRESPsServiceBuiltinChannelForwarder forwarder{};
  EXPECT_EQ(PRESPsServiceBuiltinChannelForwarder_isValid(&forwarder), 0);
  // Takes a copy, so the lines stay valid when the log is cleared further down.
  const std::vector<std::string> lines = log_.all();
  const char *const expected[] = {"createSample function",  "deleteSample function",
                                  "transformSampleToPres function", "returnPresSampleLoan function",
                                  "transformSampleFromPres function", "returnSampleLoan function"};
  // Must be an ASSERT, because the loop below indexes six lines.
  ASSERT_EQ(lines.size(), 6u);
  // Compares line i with name i, so the order of the reports is fixed as well as their text.
  for (size_t i = 0; i < 6; ++i) EXPECT_NE(lines[i].find(std::string("!get ") + expected[i]), std::string::npos);
  log_.clear();
  forwarder.createSample = [](const char *, int32_t, void *, const void *) -> void * { return nullptr; };
  forwarder.deleteSample = [](const char *, int32_t, void *, void *) {};
  forwarder.transformSampleFromPres = [](const char *, int32_t, void *, void *, const void *) { return 1; };
  forwarder.returnSampleLoan = [](const char *, int32_t, void *, void *) { return 1; };
  forwarder.transformSampleToPres = [](const char *, int32_t, void *, void *, const void *) { return 1; };
  // Leaves one function of six empty: the check must still return 0, but with a single line that
  // names this function.
  forwarder.returnPresSampleLoan = nullptr;
  EXPECT_EQ(PRESPsServiceBuiltinChannelForwarder_isValid(&forwarder), 0);
  EXPECT_EQ(log_.all().size(), 1u);
  EXPECT_TRUE(log_.contains("returnPresSampleLoan function"));
  forwarder.returnPresSampleLoan = [](const char *, int32_t, void *, void *) { return 1; };
  // Empties the log so that the final check sees only what the last call writes, which must be
  // nothing.
  log_.clear();
  EXPECT_EQ(PRESPsServiceBuiltinChannelForwarder_isValid(&forwarder), 1);
  EXPECT_TRUE(log_.all().empty());
}

}  // namespace
}  // namespace korvane::test
