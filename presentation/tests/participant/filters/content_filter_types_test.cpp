/*
 * Tests the table of content filter types by following a filter from registration to removal.
 * Registering takes a use of the filter's name in the string table, lookup copies the filter out
 * and can hand back a weak reference, and that reference is what the name query and the reference
 * count work on. Unregistering succeeds once no reference is held and the services on the shared
 * list agree, and then gives back the filter data and the name. The tests read the string use
 * count to see whether a refused or finished call left the name held.
 */
#include "presentation/participant/filters/content_filter_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "presentation/pres_log.h"
#include "presentation/tests/participant/filters/content_filter_types_fixture.h"

namespace korvane::test {
namespace {

// Uses the string table counts for a name: 0 when no registration holds it, 1 while one does.
int stringUses(PRESParticipantStringTable *strings, const char *name, REDAWorker *worker) {
  return stringUseCount(strings, name, worker);
}

TEST_F(ParticipantFiltersTest, TheDefaultFilterPassesEverySample) {
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_registerDefaultFilter(&filters_, worker_));
  PRESContentFilter f{};
  REDAWeakReference wr{};
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_lookup(&filters_, "QEXSQLFILTER", &f, &wr, 0, worker_));
  void *compiled = nullptr;
  EXPECT_EQ(0, f.compile(f.filterData, &compiled, "x > 1", nullptr, nullptr, nullptr, nullptr));
  // The compiled handle is a fixed marker and not an object, so it may be compared and passed on
  // but never dereferenced.
  EXPECT_EQ(reinterpret_cast<void *>(uintptr_t{0xDEADC0DE}), compiled);
  // Filter data and sample are both null here, so the pass result cannot depend on either.
  EXPECT_EQ(1, f.evaluate(nullptr, compiled, nullptr, nullptr));
  EXPECT_EQ(1, f.evaluateOnSerialized(nullptr, compiled, nullptr, nullptr));
  EXPECT_EQ(0, f.isInstanceFilter(nullptr, compiled));
  EXPECT_EQ(nullptr, f.writerAttach);
  EXPECT_EQ(1, f.evaluateOnSerializedEnabled);
  EXPECT_STREQ("QEXSQLFILTER", PRESParticipantFilterTypeTable_getName(&filters_, &wr, worker_));
  // Starts at -1 so that the 1 below must have been written by the counting call, which passes no
  // array.
  int32_t count = -1;
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_getTypes(&filters_, nullptr, 0, &count, 0, worker_));
  EXPECT_EQ(1, count);
}

TEST_F(ParticipantFiltersTest, RegistrationRefusals) {
  int failReason = 0;
  int tag = 0;
  PRESContentFilter onlyAttach = filterWith(&tag);
  // On top of the two operations filterWith sets, only writerAttach is added, and registration
  // refuses that partial set.
  onlyAttach.writerAttach = [](void *, void **, void *) { return 1; };
  EXPECT_EQ(0, PRESParticipantFilterTypeTable_register(&filters_, &failReason, "half", &onlyAttach, 1, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log().contains("!(presContentFilter->writerAttach == ((void *)0)"));
  // A refused registration must not keep a use of the name.
  EXPECT_EQ(0, stringUses(&strings_, "half", worker_));

  PRESContentFilter f = filterWith(&tag);
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_register(&filters_, &failReason, "mine", &f, 0, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  log().clear();
  EXPECT_EQ(0, PRESParticipantFilterTypeTable_register(&filters_, &failReason, "mine", &f, 0, worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 11, failReason);
  EXPECT_TRUE(log().contains("ContentFilterType mine already exists"));
  int other = 0;
  // Differs from f only in its filter data. Both repeats fail with the same reason, so only the
  // log text tells a re-registration of the same filter from a clash between two filters.
  PRESContentFilter g = filterWith(&other);
  EXPECT_EQ(0, PRESParticipantFilterTypeTable_register(&filters_, &failReason, "mine", &g, 0, worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 11, failReason);
  EXPECT_TRUE(log().contains("name 'mine' is not unique"));
  // Still 1 after one success and two refusals: each refusal gives back any use it took.
  EXPECT_EQ(1, stringUses(&strings_, "mine", worker_));
}

TEST_F(ParticipantFiltersTest, ReferencesBlockUnregisterUntilGivenBack) {
  int tag = 0;
  PRESContentFilter f = filterWith(&tag);
  // Disagrees on purpose with the 0 passed to register, so the lookup shows which of the two wins.
  f.evaluateOnSerializedEnabled = 1;
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_register(&filters_, nullptr, "counted", &f, 0, worker_));

  PRESContentFilter out{};
  REDAWeakReference wr{};
  // Asking for a reference without a weak-reference output takes none.
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_lookup(&filters_, "counted", &out, nullptr, 1, worker_));
  EXPECT_EQ(0, out.evaluateOnSerializedEnabled);  // the registration argument, not the record's flag
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_lookup(&filters_, "counted", &out, &wr, 1, worker_));

  int failReason = 0;
  void *filterData = nullptr;
  EXPECT_EQ(0, PRESParticipantFilterTypeTable_unregister(&filters_, &failReason, "counted", &filterData, worker_));
  EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, failReason);
  // Two lookups asked for a reference, but only the one with a weak-reference output took it, so
  // the count is 1 and not 2.
  EXPECT_TRUE(log().contains("content filter type has 1 users"));
  // Takes the count from 1 to 0, after which the same unregister call goes through.
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_updateReferenceCount(&filters_, &wr, -1, worker_));
  EXPECT_EQ(1, PRESParticipantFilterTypeTable_unregister(&filters_, &failReason, "counted", &filterData, worker_));
  EXPECT_EQ(&tag, filterData);
  EXPECT_EQ(0, stringUses(&strings_, "counted", worker_));

  EXPECT_EQ(0, PRESParticipantFilterTypeTable_unregister(&filters_, &failReason, "counted", nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 8, failReason);
  EXPECT_TRUE(log().contains("content filter type counted is not registered"));
  // The weak reference outlives its record; resolving it then gives null and not a stale name.
  EXPECT_EQ(nullptr, PRESParticipantFilterTypeTable_getName(&filters_, &wr, worker_));
}

// A service that records which filtered-endpoint finalisations reach it and refuses the reader's
// while refuseReader is set.
struct FinalizingService {
  // Must stay the first member, because of() casts the service pointer straight back to the
  // enclosing struct.
  PRESService service{};
  PRESParticipantServiceNode node{};
  std::vector<std::string> calls;
  std::vector<REDAWeakReference> readerWRs;
  bool refuseReader = false;

  static FinalizingService *of(PRESService *s) { return reinterpret_cast<FinalizingService *>(s); }
  FinalizingService() {
    // The operations are plain function pointers and cannot capture, so they reach the recorded
    // state through the service pointer. Returning 0 refuses, 1 agrees.
    service.finalizeFilteredRemoteReader = [](PRESService *s, const REDAWeakReference *wr, REDAWorker *) {
      of(s)->calls.push_back("reader");
      of(s)->readerWRs.push_back(*wr);
      return of(s)->refuseReader ? 0 : 1;
    };
    service.finalizeFilteredTypeWriter = [](PRESService *s, const REDAWeakReference *, REDAWorker *) {
      of(s)->calls.push_back("writer");
      return 1;
    };
    REDAInlineListNode_init(&node.node);
    node.serviceId = 1;
    // The node points into this same object, so it must stay in place while it is linked; a copy's
    // node would still point at the original.
    node.service = &service;
  }
};

TEST_F(ParticipantFiltersTest, UnregisterFinalizesTheServicesFilteredEndpoints) {
  FinalizingService finalizing;
  PRESService without{};  // a service with neither operation is passed over
  PRESParticipantServiceNode withoutNode{};
  REDAInlineListNode_init(&withoutNode.node);
  withoutNode.serviceId = 2;
  withoutNode.service = &without;
  REDAInlineList_addNodeToFrontEA(&services_, &finalizing.node.node);
  // Added to the front last, so the service without operations sits ahead of the recording one and
  // must not end the walk.
  REDAInlineList_addNodeToFrontEA(&services_, &withoutNode.node);

  int tag = 0;
  PRESContentFilter f = filterWith(&tag);
  PRESContentFilter out{};
  REDAWeakReference wr{};
  // A refused reader finalisation fails the removal and the writers are not asked.
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_register(&filters_, nullptr, "refused", &f, 0, worker_));
  finalizing.refuseReader = true;
  EXPECT_EQ(0, PRESParticipantFilterTypeTable_unregister(&filters_, nullptr, "refused", nullptr, worker_));
  EXPECT_EQ((std::vector<std::string>{"reader"}), finalizing.calls);
  EXPECT_EQ(1, stringUses(&strings_, "refused", worker_)) << "the name stays while a service holds on";

  ASSERT_EQ(1, PRESParticipantFilterTypeTable_register(&filters_, nullptr, "asked", &f, 0, worker_));
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_lookup(&filters_, "asked", &out, &wr, 0, worker_));
  finalizing.calls.clear();
  finalizing.readerWRs.clear();
  finalizing.refuseReader = false;
  void *filterData = nullptr;
  EXPECT_EQ(1, PRESParticipantFilterTypeTable_unregister(&filters_, nullptr, "asked", &filterData, worker_));
  // Readers are finalised before writers, which is why a refusing reader above left the writers
  // unasked.
  EXPECT_EQ((std::vector<std::string>{"reader", "writer"}), finalizing.calls);
  ASSERT_EQ(1u, finalizing.readerWRs.size());
  EXPECT_EQ(0, std::memcmp(&wr, &finalizing.readerWRs[0], sizeof wr)) << "the readers are told the record";
  EXPECT_EQ(&tag, filterData);
  EXPECT_EQ(0, stringUses(&strings_, "asked", worker_));

  // The nodes are locals while the list belongs to the fixture, so they are unlinked before they
  // go out of scope and before TearDown destroys the table that uses the list.
  REDAInlineList_removeNodeEA(&services_, &withoutNode.node);
  REDAInlineList_removeNodeEA(&services_, &finalizing.node.node);
}

TEST_F(ParticipantFiltersTest, ListingCopiesNamesAndNeverPassesTheArray) {
  int tag = 0;
  PRESContentFilter f = filterWith(&tag);
  for (const char *name : {"alpha", "beta", "gamma"}) {
    // The same filter under three names is accepted: uniqueness is judged by name, not by filter
    // data.
    ASSERT_EQ(1, PRESParticipantFilterTypeTable_register(&filters_, nullptr, name, &f, 0, worker_));
  }
  char *names[3] = {nullptr, nullptr, nullptr};
  int32_t count = 0;
  // An array sized before a registration: two rooms for three types.
  EXPECT_EQ(0, PRESParticipantFilterTypeTable_getTypes(&filters_, names, 2, &count, 1, worker_));
  // On truncation the count is the number of names that fitted, 2, and not the 3 registered.
  EXPECT_EQ(2, count);
  EXPECT_TRUE(log().contains("content filter type list truncated at 2 names"));
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_getTypes(&filters_, names, 3, &count, 1, worker_));
  EXPECT_EQ(3, count);
  // A set, since the listing order is not part of the contract; a name listed twice would leave it
  // one short and fail the comparison.
  std::set<std::string> seen;
  for (char *n : names) {
    seen.insert(n);
    // The listed names are copies owned by the caller; the set has made its own copy before this
    // one is freed.
    QEXOsapiHeap_freeString(n);
  }
  EXPECT_EQ((std::set<std::string>{"alpha", "beta", "gamma"}), seen);
}

}  // namespace
}  // namespace korvane::test
