/*
 * Drives the registry's C functions through add, find, release, lock and delete, and checks
 * results, reasons, reference counts and log lines. The first add of a name calls a create
 * callback, later adds and finds share that value and take a reference, and the release that drops
 * the last reference calls finalize. The fixture makes a default registry for each of its tests
 * and points both callbacks at one shared Values, whose counters show which calls reached them.
 * Each reference a fixture test takes has to be released before TearDown deletes the registry.
 * Tests that need another configuration or watch the heap build their own registry.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/base/registry.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_registry.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;

// Counts the create and finalize calls it serves; each value is a distinct int of its own.
struct Values {
  // Raised by createNull too, so it counts calls of the callbacks, not values made. It also picks
  // the next slot in storage.
  int creates = 0;
  int finalizes = 0;
  std::vector<std::string> finalizedNames;
  int storage[16] = {};

  static void *create(const char *, void *param) {
    auto *self = static_cast<Values *>(param);
    // The post-increment hands out storage[0], storage[1] and so on. The seventeenth create wraps
    // round to storage[0], so addresses differ only within any sixteen creates in a row.
    return &self->storage[self->creates++ % 16];
  }
  static void *createNull(const char *, void *param) {
    // Counted before the refusal, so a test can tell that a later add ran the callback again
    // instead of remembering the failure.
    ++static_cast<Values *>(param)->creates;
    return nullptr;
  }
  static void finalize(const char *name, void *value, void *param) {
    auto *self = static_cast<Values *>(param);
    ++self->finalizes;
    self->finalizedNames.push_back(name);
    EXPECT_NE(nullptr, value);
  }
};

class Registry : public testing::Test {
 protected:
  void SetUp() override {
    int32_t reason = -1;
    registry = DDS_Registry_new(&reason, &DDS_REGISTRY_CONFIG_DEFAULT);
    // A fatal failure here skips the test body, but gtest still runs TearDown, which then passes
    // null to delete; NullArgumentsFailTheirPreconditions expects that to return true.
    ASSERT_NE(nullptr, registry);
    EXPECT_EQ(DDS_REGISTRY_FAIL_REASON_OK, reason);
  }
  // Delete also returns true for a registry that still holds records, as
  // NonEmptyIsReportedAndFreed shows, so this check does not reveal a forgotten release.
  void TearDown() override { EXPECT_TRUE(DDS_Registry_delete(registry)); }

  void *add(const char *name, int32_t *reason = nullptr) {
    // The same Values goes in as parameter of both callbacks, so creates and finalizes land in one
    // object.
    return DDS_Registry_addRecord(reason, registry, name, &Values::create, &values, &Values::finalize, &values);
  }

  DDS_Registry *registry = nullptr;
  // A member of the fixture, so it outlives TearDown and the registry whose records carry its
  // address.
  Values values;
};

// The count goes 1 and 2 with the adds, 1 after a release, 2 again with the find, then down to
// none with two releases. Only the last of these finalizes, so finalizes stays 0 until then.
TEST_F(Registry, SecondAddSharesTheValueAndTheLastReleaseFinalizes) {
  int32_t reason = -1;
  void *first = add("a", &reason);
  EXPECT_EQ(DDS_REGISTRY_FAIL_REASON_OK, reason);
  void *second = add("a", &reason);
  EXPECT_EQ(DDS_REGISTRY_FAIL_REASON_OK, reason);
  EXPECT_EQ(first, second);
  EXPECT_EQ(1, values.creates);
  EXPECT_EQ(2, DDS_Registry_getReferenceCountI(registry, "a"));

  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "a"));
  EXPECT_EQ(0, values.finalizes);
  EXPECT_EQ(1, DDS_Registry_getReferenceCountI(registry, "a"));
  reason = -1;
  // A find is not a mere look: it takes a reference of its own, which needs its own release.
  EXPECT_EQ(first, DDS_Registry_findRecord(&reason, registry, "a"));
  EXPECT_EQ(DDS_REGISTRY_FAIL_REASON_OK, reason);
  EXPECT_EQ(2, DDS_Registry_getReferenceCountI(registry, "a"));

  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "a"));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "a"));
  EXPECT_EQ(1, values.finalizes);
  ASSERT_EQ(1u, values.finalizedNames.size());
  EXPECT_EQ("a", values.finalizedNames[0]);
  // A name without a record gives -1, and a further release answers NOT_FOUND without calling
  // finalize again.
  EXPECT_EQ(-1, DDS_Registry_getReferenceCountI(registry, "a"));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_NOT_FOUND, DDS_Registry_releaseRecord(registry, "a"));

  // A later add of the name makes a new value.
  add("a");
  EXPECT_EQ(2, values.creates);
  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "a"));
}

TEST_F(Registry, MissingNameIsReasonTwoAndChangesNothing) {
  ApiLogCapture log;
  // An unrelated record that must keep its count of 1 while the lookups of the other name fail.
  add("present");
  int32_t reason = -1;
  EXPECT_EQ(nullptr, DDS_Registry_findRecord(&reason, registry, "absent"));
  EXPECT_EQ(DDS_REGISTRY_FAIL_REASON_NOT_FOUND, reason);
  EXPECT_TRUE(log.contains("The record with key absent was not found"));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_NOT_FOUND, DDS_Registry_releaseRecord(registry, "absent"));
  EXPECT_EQ(1, DDS_Registry_getReferenceCountI(registry, "present"));
  EXPECT_EQ(-1, DDS_Registry_getReferenceCountI(registry, "absent"));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "present"));
}

// The names are prefixes of each other or hold the same letters in another order, so a comparison
// that stops at the shorter name or ignores order would merge two of them and creates would stay
// below 4.
TEST_F(Registry, NamesDifferByLengthAndCharacters) {
  void *ab = add("ab");
  void *abc = add("abc");
  void *a = add("a");
  void *ba = add("ba");
  EXPECT_EQ(4, values.creates);
  EXPECT_NE(ab, abc);
  EXPECT_NE(ab, a);
  EXPECT_NE(ab, ba);
  EXPECT_EQ(1, DDS_Registry_getReferenceCountI(registry, "ab"));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "abc"));
  EXPECT_EQ(ab, DDS_Registry_findRecord(nullptr, registry, "ab"));
  EXPECT_EQ(2, DDS_Registry_getReferenceCountI(registry, "ab"));
  // The name ab appears twice because the find above took a second reference; abc is already gone.
  for (const char *name : {"ab", "ab", "a", "ba"}) {
    EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, name));
  }
  EXPECT_EQ(4, values.finalizes);
}

TEST_F(Registry, LongestNameIsAcceptedOneMoreIsRefusedEverywhere) {
  ApiLogCapture log;
  // The limit is inclusive: a name of exactly nameMaxLength characters is accepted, and one more
  // is refused by add, find and release.
  const std::string longest(static_cast<size_t>(DDS_REGISTRY_CONFIG_DEFAULT.nameMaxLength), 'n');
  const std::string tooLong = longest + "n";
  int32_t reason = -1;
  void *v = add(longest.c_str(), &reason);
  EXPECT_NE(nullptr, v);
  EXPECT_EQ(DDS_REGISTRY_FAIL_REASON_OK, reason);
  EXPECT_EQ(v, DDS_Registry_findRecord(nullptr, registry, longest.c_str()));

  reason = -1;
  EXPECT_EQ(nullptr, add(tooLong.c_str(), &reason));
  EXPECT_EQ(DDS_REGISTRY_FAIL_REASON_ERROR, reason);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: name length too long"));
  reason = -1;
  EXPECT_EQ(nullptr, DDS_Registry_findRecord(&reason, registry, tooLong.c_str()));
  EXPECT_EQ(DDS_REGISTRY_FAIL_REASON_ERROR, reason);
  EXPECT_EQ(DDS_REGISTRY_RELEASE_ERROR, DDS_Registry_releaseRecord(registry, tooLong.c_str()));
  // Three calls refused the long name but this line is expected twice; the refusal by add is
  // checked through its own message above.
  EXPECT_EQ(2, log.count("!precondition: strlen(name) > service->_config.nameMaxLength"));
  EXPECT_EQ(1, values.creates);

  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, longest.c_str()));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, longest.c_str()));
  EXPECT_EQ(1, values.finalizes);
}

TEST_F(Registry, NullArgumentsFailTheirPreconditions) {
  ApiLogCapture log;
  int32_t reason = -1;
  EXPECT_EQ(nullptr, DDS_Registry_addRecord(&reason, nullptr, "a", &Values::create, &values, nullptr, nullptr));
  // Starting from -1, a reason of 0 shows that the refused call did write it.
  EXPECT_EQ(0, reason);
  EXPECT_EQ(nullptr, DDS_Registry_addRecord(&reason, registry, nullptr, &Values::create, &values, nullptr, nullptr));
  EXPECT_EQ(nullptr, DDS_Registry_addRecord(&reason, registry, "a", nullptr, &values, nullptr, nullptr));
  EXPECT_EQ(nullptr, DDS_Registry_findRecord(&reason, nullptr, "a"));
  EXPECT_EQ(nullptr, DDS_Registry_findRecord(&reason, registry, nullptr));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_ERROR, DDS_Registry_releaseRecord(nullptr, "a"));
  EXPECT_FALSE(DDS_Registry_lock(nullptr));
  EXPECT_FALSE(DDS_Registry_unlock(nullptr));
  EXPECT_EQ(nullptr, DDS_Registry_new(&reason, nullptr));
  EXPECT_EQ(0, reason);
  // The five are one add, one find, one release, the lock and the unlock. The null name accounts
  // for two lines, from add and find.
  EXPECT_EQ(5, log.count("!precondition: service == (0)"));
  EXPECT_EQ(2, log.count("!precondition: name == (0)"));
  EXPECT_EQ(1, log.count("!precondition: createValueFnc == (0)"));
  EXPECT_EQ(1, log.count("!precondition: config == (0)"));
  EXPECT_EQ(0, values.creates);
  // Unlike the other calls, deleting null counts as success.
  EXPECT_TRUE(DDS_Registry_delete(nullptr));
}

// A value that cannot be created is reported and leaves no record: find and release do not see
// the name, and the next add tries to create it again.
TEST_F(Registry, FailedCreationIsReportedAndLeavesNoRecord) {
  ApiLogCapture log;
  int32_t reason = -1;
  EXPECT_EQ(nullptr,
            DDS_Registry_addRecord(&reason, registry, "n", &Values::createNull, &values, nullptr, nullptr));
  EXPECT_EQ(DDS_REGISTRY_FAIL_REASON_ERROR, reason);
  EXPECT_TRUE(log.contains("ERROR: Failed to create registry value"));
  EXPECT_EQ(-1, DDS_Registry_getReferenceCountI(registry, "n"));
  EXPECT_EQ(nullptr, DDS_Registry_findRecord(&reason, registry, "n"));
  EXPECT_EQ(DDS_REGISTRY_FAIL_REASON_NOT_FOUND, reason);
  EXPECT_EQ(DDS_REGISTRY_RELEASE_NOT_FOUND, DDS_Registry_releaseRecord(registry, "n"));
  EXPECT_EQ(nullptr,
            DDS_Registry_addRecord(&reason, registry, "n", &Values::createNull, &values, nullptr, nullptr));
  EXPECT_EQ(DDS_REGISTRY_FAIL_REASON_ERROR, reason);
  // Both refused adds reached the callback, so the first failure was not kept as a record.
  EXPECT_EQ(2, values.creates);
  void *value = add("n", &reason);
  EXPECT_NE(nullptr, value);
  EXPECT_EQ(DDS_REGISTRY_FAIL_REASON_OK, reason);
  EXPECT_EQ(1, DDS_Registry_getReferenceCountI(registry, "n"));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "n"));
  EXPECT_EQ(1, values.finalizes);
}

TEST_F(Registry, LockGroupsOperationsAndIsReported) {
  ApiLogCapture log;
  EXPECT_TRUE(DDS_Registry_lock(registry));
  add("a");  // the mutex is recursive: the owner may go on using the registry
  EXPECT_TRUE(DDS_Registry_unlock(registry));
  // One line comes from the explicit lock and one from the lock that add takes itself. The counts
  // are read before the release so that they cover just these two calls.
  EXPECT_EQ(2, log.count("Locking the storage service"));
  EXPECT_EQ(2, log.count("Unlocking the storage service"));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "a"));
}

TEST(RegistryWithoutMutex, WorksAndLockDoesNothing) {
  ApiLogCapture log;
  DDS_RegistryConfig config = DDS_REGISTRY_CONFIG_DEFAULT;
  config.mutexFlag = 0;
  // The limit counts characters without the terminator: abcd fits, abcde is refused.
  config.nameMaxLength = 4;
  DDS_Registry *registry = DDS_Registry_new(nullptr, &config);
  ASSERT_NE(nullptr, registry);
  EXPECT_EQ(nullptr, registry->_mutex);
  // With mutexFlag 0 there is no mutex, yet lock and unlock still return true, so callers need not
  // know how the registry was configured. Nothing is logged either.
  EXPECT_TRUE(DDS_Registry_lock(registry));
  EXPECT_TRUE(DDS_Registry_unlock(registry));
  Values values;
  EXPECT_NE(nullptr, DDS_Registry_addRecord(nullptr, registry, "abcd", &Values::create, &values, nullptr, nullptr));
  EXPECT_EQ(nullptr, DDS_Registry_addRecord(nullptr, registry, "abcde", &Values::create, &values, nullptr, nullptr));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "abcd"));
  EXPECT_EQ(0, log.count("Locking the storage service"));
  EXPECT_TRUE(DDS_Registry_delete(registry));
}

// More records than the pool's first block: the pool grows, every name keeps its own value.
TEST_F(Registry, ManyRecordsGrowThePool) {
  std::vector<void *> got;
  for (int i = 0; i < 40; ++i) {
    got.push_back(add(("r" + std::to_string(i)).c_str()));
  }
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(got[static_cast<size_t>(i)],
              DDS_Registry_findRecord(nullptr, registry, ("r" + std::to_string(i)).c_str()));
  }
  for (int i = 0; i < 40; ++i) {
    const std::string name = "r" + std::to_string(i);
    // Each name holds two references, one from the add and one from the find, so forty finalizes
    // need eighty releases.
    EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, name.c_str()));
    EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, name.c_str()));
  }
  EXPECT_EQ(40, values.finalizes);
}

// A registry deleted while it still holds records reports it and frees everything it owns
// (the address build's leak check sees the list go too).
TEST(RegistryDelete, NonEmptyIsReportedAndFreed) {
  ApiLogCapture log;
  // Taken before the registry exists, so the comparison after delete covers the registry, its pool
  // and the record left inside.
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  DDS_Registry *registry = DDS_Registry_new(nullptr, &DDS_REGISTRY_CONFIG_DEFAULT);
  ASSERT_NE(nullptr, registry);
  Values values;
  DDS_Registry_addRecord(nullptr, registry, "left", &Values::create, &values, &Values::finalize, &values);
  EXPECT_TRUE(DDS_Registry_delete(registry));
  EXPECT_TRUE(log.contains("The list of records is not empty"));
  // Delete frees the record but does not call the finalize callback for its value; a caller whose
  // values own something must release the records first.
  EXPECT_EQ(0, values.finalizes);
  EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
}

// Each allocation of the creation failing in turn: null, reason 0, the matching report, nothing
// left allocated.
TEST(RegistryNew, EachFailedAllocationReportsAndFreesWhatWasBuilt) {
  DDS_Registry *made = nullptr;
  // A successful run first measures how many allocations creation makes, and the loop then fails
  // number 0 up to count - 1.
  const int64_t count = korvane::test::countAllocations([&] { made = DDS_Registry_new(nullptr, &DDS_REGISTRY_CONFIG_DEFAULT); });
  ASSERT_NE(nullptr, made);
  DDS_Registry_delete(made);
  // Keeps the loop from passing without having tested anything.
  ASSERT_GE(count, 3);
  for (int64_t n = 0; n < count; ++n) {
    SCOPED_TRACE(n);
    ApiLogCapture log;
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    int32_t reason = -1;
    DDS_Registry *r = nullptr;
    ASSERT_TRUE(korvane::test::failAllocation(n, [&] { r = DDS_Registry_new(&reason, &DDS_REGISTRY_CONFIG_DEFAULT); }));
    EXPECT_EQ(nullptr, r);
    EXPECT_EQ(0, reason);
    EXPECT_TRUE(log.contains("ERROR: Out of resources for dds registry"));
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
  }
}

// A pool that cannot grow refuses a new name with its report, and the registry stays usable.
TEST(RegistryPool, FullPoolRefusesANewName) {
  ApiLogCapture log;
  DDS_RegistryConfig config = DDS_REGISTRY_CONFIG_DEFAULT;
  // With this growth the pool holds one record: the first name is accepted and the second refused.
  config.recordPoolProperty.growth = {1, 1, 0};
  DDS_Registry *registry = DDS_Registry_new(nullptr, &config);
  ASSERT_NE(nullptr, registry);
  Values values;
  int32_t reason = -1;
  EXPECT_NE(nullptr, DDS_Registry_addRecord(&reason, registry, "one", &Values::create, &values, nullptr, nullptr));
  EXPECT_EQ(nullptr, DDS_Registry_addRecord(&reason, registry, "two", &Values::create, &values, nullptr, nullptr));
  EXPECT_EQ(0, reason);
  EXPECT_TRUE(log.contains("ERROR: Out of resources for dds registry record"));
  // The refused name never reached the create callback, so no value is left without a record to
  // own it.
  EXPECT_EQ(1, values.creates);
  // Adding a name that is already there needs no new record, so it succeeds even with the pool
  // full. Its two references must both go before the record can serve the other name.
  EXPECT_NE(nullptr, DDS_Registry_addRecord(&reason, registry, "one", &Values::create, &values, nullptr, nullptr));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "one"));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "one"));
  EXPECT_NE(nullptr, DDS_Registry_addRecord(&reason, registry, "two", &Values::create, &values, nullptr, nullptr));
  EXPECT_EQ(DDS_REGISTRY_RELEASE_OK, DDS_Registry_releaseRecord(registry, "two"));
  EXPECT_TRUE(DDS_Registry_delete(registry));
}

}  // namespace
