/*
 * Pins down the exact results of the locator, alias list, address filter and destination list
 * functions: ordering, text forms, truncation and the return codes on bad input. The value tests
 * build locators from text with one helper and compare what the functions return or write, often
 * into memory filled with a marker beforehand so that a missing write shows. The destination list
 * tests instead share a fixture that owns a worker factory, a worker and an exclusive area,
 * because the list calls need a worker and the list must be finalized before those go away.
 */
#include "netio/locator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "containers/worker.h"
#include "netio/tests/netio_log_capture.h"

namespace {

using korvane::test::NetioLogCapture;

// Starts from a zeroed locator, so it holds no encapsulations. An address that does not parse is
// reported as a non-fatal failure and the locator is still returned.
QEXNetioLocator makeLocator(int32_t kind, const char *address, uint32_t port) {
  QEXNetioLocator l{};
  l.kind = kind;
  EXPECT_TRUE(ZOVA_Transport_Address_from_string(&l.address, address)) << address;
  l.port = port;
  return l;
}

// The buffer is filled with 'x' so that the returned string ends correctly only if the call wrote
// its own terminator. A size above 200 would let the call write past the buffer.
std::string text(const QEXNetioLocator &l, const char *alias = nullptr, int size = 178) {
  char buffer[200];
  std::memset(buffer, 'x', sizeof buffer);
  if (!QEXNetioLocator_toString(&l, alias, buffer, size)) {
    return "<failed>";
  }
  return buffer;
}

TEST(NetioLocator, OrderByKindAddressPortIgnoringEncapsulations) {
  QEXNetioLocator a = makeLocator(1, "10.0.0.1", 7400);
  QEXNetioLocator b = makeLocator(1, "10.0.0.2", 7400);
  QEXNetioLocator invalid = makeLocator(-1, "10.0.0.1", 7400);
  EXPECT_EQ(-1, QEXNetioLocator_compare(&a, &b));
  EXPECT_EQ(1, QEXNetioLocator_compare(&b, &a));
  // Kind is compared before address and port, and as a signed number: -1 sorts before 1 although
  // the rest is equal.
  EXPECT_EQ(-1, QEXNetioLocator_compare(&invalid, &a));
  QEXNetioLocator higherPort = a;
  higherPort.port = 7401;
  EXPECT_EQ(-1, QEXNetioLocator_compare(&a, &higherPort));
  // The port is unsigned: 0x80000000 sorts after 1.
  QEXNetioLocator bigPort = a;
  bigPort.port = 0x80000000u;
  a.port = 1;
  EXPECT_EQ(-1, QEXNetioLocator_compare(&a, &bigPort));

  QEXNetioLocator e1 = makeLocator(1, "239.255.0.1", 7400);
  QEXNetioLocator e2 = e1;
  uint16_t ids1[] = {1, 2};
  uint16_t ids2[] = {1, 3};
  // Both locators get two ids that differ only in the second, so only the comparison that looks at
  // encapsulations can tell them apart.
  QEXNetioLocator_addEncapsulations(&e1, 2, ids1, nullptr);
  QEXNetioLocator_addEncapsulations(&e2, 2, ids2, nullptr);
  EXPECT_EQ(0, QEXNetioLocator_compare(&e1, &e2));
  EXPECT_EQ(-1, QEXNetioLocator_compareWithEncapsulations(&e1, &e2));
  QEXNetioLocator fewer = makeLocator(1, "239.255.0.1", 7400);
  QEXNetioLocator_addEncapsulations(&fewer, 1, ids1, nullptr);
  // The ids {1, 3} sort after {1}: with the same leading id, the longer set is the greater one.
  EXPECT_EQ(1, QEXNetioLocator_compareWithEncapsulations(&e2, &fewer));

  QEXNetioLocator array[] = {a, b};
  // The count bounds the search: b sits at index 1, so it is found among 2 elements and not among
  // 1.
  EXPECT_EQ(1, QEXNetioLocator_isInArray(&b, 2, array));
  EXPECT_EQ(0, QEXNetioLocator_isInArray(&b, 1, array));
}

TEST(NetioLocator, AddEncapsulationsSkipsHeldIdsAndStopsAtEight) {
  QEXNetioLocator l = makeLocator(1, "127.0.0.1", 1);
  uint16_t first[] = {1};
  QEXNetioLocator_addEncapsulations(&l, 1, first, nullptr);
  uint16_t more[] = {1, 2, 2, 3};
  // Preset to neither 0 nor 1, which shows that the call also writes the flag when nothing
  // overflows.
  int overflow = 7;
  QEXNetioLocator_addEncapsulations(&l, 4, more, &overflow);
  EXPECT_EQ(0, overflow);
  // From {1, 2, 2, 3} the 1 is already held and the second 2 is held by the time it is reached, so
  // only 2 and 3 are added to the existing 1.
  ASSERT_EQ(3u, l.encapsulationCount);
  EXPECT_EQ(1, l.encapsulation[0]);
  EXPECT_EQ(2, l.encapsulation[1]);
  EXPECT_EQ(3, l.encapsulation[2]);
  // Three ids are held and six more arrive: 4 to 8 fill the remaining five places, 9 is dropped
  // and the overflow flag is set.
  uint16_t fill[] = {4, 5, 6, 7, 8, 9};
  QEXNetioLocator_addEncapsulations(&l, 6, fill, &overflow);
  EXPECT_EQ(1, overflow);
  EXPECT_EQ(8u, l.encapsulationCount);
  EXPECT_EQ(8, l.encapsulation[7]);
}

TEST(NetioLocator, TextForms) {
  EXPECT_EQ("udpv4://239.255.0.1:7400", text(makeLocator(1, "239.255.0.1", 7400)));
  EXPECT_EQ("udpv6://FE80:0000:0000:0000:0000:0000:0000:0001:7410", text(makeLocator(2, "fe80::1", 7410)));
  EXPECT_EQ("shmem://0000:0000:0000:0000:0000:0000:0000:0001:7411",
            text(makeLocator(0x01000000, "::1", 7411)));
  // Kind 3 has no fixed prefix, so the alias is printed in its place; with a null or empty alias
  // the kind number is printed.
  QEXNetioLocator intra = makeLocator(3, "::1", 5);
  EXPECT_EQ("3://0000:0000:0000:0000:0000:0000:0000:0001:5", text(intra));
  EXPECT_EQ("intra://0000:0000:0000:0000:0000:0000:0000:0001:5", text(intra, "intra"));
  EXPECT_EQ("3://0000:0000:0000:0000:0000:0000:0000:0001:5", text(intra, ""));
  // A fixed prefix ignores the alias.
  EXPECT_EQ("udpv4://1.2.3.4:9", text(makeLocator(1, "1.2.3.4", 9), "mine"));
  // Ports print unsigned, however large a peer announces them.
  EXPECT_EQ("udpv4://1.2.3.4:4294967295", text(makeLocator(1, "1.2.3.4", 0xFFFFFFFFu)));
  // This port is above 2147483647, so a signed conversion would print it as -1140830688.
  EXPECT_EQ("udpv4://127.0.0.1:3154136608", text(makeLocator(1, "127.0.0.1", 3154136608u)));

  // Too small a buffer fails at the step that does not fit.
  EXPECT_EQ("<failed>", text(makeLocator(1, "239.255.0.1", 7400), nullptr, 10));
  EXPECT_EQ("<failed>", text(makeLocator(1, "239.255.0.1", 7400), nullptr, 8));   // prefix
  // The whole text is 24 characters, so with the terminator it misses fitting by one byte.
  EXPECT_EQ("<failed>", text(makeLocator(1, "239.255.0.1", 7400), nullptr, 24));  // room for ":99999"
  EXPECT_EQ("udpv4://239.255.0.1:7400", text(makeLocator(1, "239.255.0.1", 7400), nullptr, 31));
  EXPECT_EQ("<failed>", text(intra, nullptr, 40));  // the IPv6 form needs 40 after the prefix
}

TEST(NetioLocator, MulticastRule) {
  auto multicast = [](int32_t kind, const char *address) {
    QEXNetioLocator l = makeLocator(kind, address, 0);
    return QEXNetioLocator_isMulticast(&l);
  };
  // For kind 1 the first byte decides: 224 and 239 lie inside the multicast range, 240 is just
  // past its end.
  EXPECT_EQ(1, multicast(1, "239.255.0.1"));
  EXPECT_EQ(1, multicast(1, "224.0.0.1"));
  EXPECT_EQ(0, multicast(1, "192.168.1.1"));
  EXPECT_EQ(0, multicast(1, "240.0.0.1"));
  // Kind 2 with an IPv4-looking multicast address is not multicast; an ff00::/8 address is, any kind.
  EXPECT_EQ(0, multicast(2, "239.255.0.1"));
  EXPECT_EQ(1, multicast(2, "ff02::1"));
  EXPECT_EQ(1, multicast(1, "ff02::1"));
}

TEST(NetioLocatorInfo, OrderAndResourceKeyPutsMainRecordFirst) {
  QEXNetioLocatorInfo a{};
  a.locator = makeLocator(1, "10.0.0.1", 7400);
  QEXNetioLocatorInfo b = a;
  // The locators are equal here, so the priority decides: 0 sorts before 5.
  b.transport_priority = 5;
  EXPECT_EQ(-1, QEXNetioLocatorInfo_compare(&a, &b));
  QEXNetioLocatorInfo c = a;
  std::strcpy(c.aliasList, "udpv4");
  EXPECT_EQ(-1, QEXNetioLocatorInfo_compare(&a, &c));
  EXPECT_EQ(0, QEXNetioLocatorInfo_compare(&a, &a));

  QEXNetioLocatorResourceKey main{};
  main.locatorInfo = a;
  // The main record carries an invalid reference, which sorts before a valid one when the locator
  // info is equal.
  REDAWeakReference_setInvalid(&main.resourceWR);
  QEXNetioLocatorResourceKey resource = main;
  // The reference is made up: its manager pointer is just a non-null address, here that of the key
  // itself. It may be compared but must never be resolved.
  resource.resourceWR._manager = reinterpret_cast<REDAWeakReferenceManager *>(&resource);
  resource.resourceWR._referentIndex = 0;
  resource.resourceWR._referentEpochAtCreation = 1;
  EXPECT_EQ(-1, QEXNetioLocatorResourceKey_compare(&main, &resource));
  EXPECT_EQ(1, QEXNetioLocatorResourceKey_compare(&resource, &main));
  // The locator info decides before the reference.
  QEXNetioLocatorResourceKey nextMain = main;
  // With port 7401 the main record sorts after the resource record of port 7400, although its
  // invalid reference alone would put it first.
  nextMain.locatorInfo.locator.port = 7401;
  EXPECT_EQ(-1, QEXNetioLocatorResourceKey_compare(&resource, &nextMain));
}

// One append: the list before, the alias, the expected return value and the list after. The
// pointers are borrowed, so strings they point into must outlive the table.
struct AppendCase {
  const char *list;
  const char *alias;
  int result;
  const char *after;
};

TEST(NetioAliasList, Append) {
  std::string hundred(100, 'a');
  std::string thirty(30, 'b');
  std::string full(128, 'c');
  // A null or empty alias counts as success and adds neither text nor a comma. A list already at
  // 128 characters refuses even one more and stays unchanged.
  const AppendCase cases[] = {
      {"", "udpv4", 1, "udpv4"},
      {"udpv4", "builtin.udpv4", 1, "udpv4,builtin.udpv4"},
      {"udpv4", nullptr, 1, "udpv4"},
      {"", "", 1, ""},
      {full.c_str(), "x", 0, full.c_str()},
  };
  for (const AppendCase &c : cases) {
    QEXNetioAliasList list{};
    std::strcpy(list, c.list);
    EXPECT_EQ(c.result, QEXNetioAliasList_append(list, c.alias)) << c.list;
    EXPECT_STREQ(c.after, list);
  }

  NetioLogCapture log;
  QEXNetioAliasList list{};
  std::strcpy(list, hundred.c_str());
  EXPECT_EQ(0, QEXNetioAliasList_appendFromString(list, thirty.c_str()));
  // 100 characters and the comma leave room for 27 of the 30, up to the limit of 128. The call
  // returns 0, yet the shortened alias stays in the list.
  EXPECT_EQ(hundred + "," + std::string(27, 'b'), std::string(list));
  EXPECT_EQ(1, log.count("appended by"));
  EXPECT_EQ(1, log.count("QEXNetioAliasList_appendFromString"));
  // The list of 128 characters fails silently.
  log.clear();
  std::strcpy(list, full.c_str());
  EXPECT_EQ(0, QEXNetioAliasList_append(list, "x"));
  EXPECT_EQ(0, log.count("appended by"));
}

TEST(NetioAliasList, SplitFromLocatorStringAndMatch) {
  QEXNetioAliasList first, rest;
  // Filled with a non-zero marker so that the terminators checked below can only come from the
  // split.
  std::memset(first, 'z', sizeof first);
  std::memset(rest, 'z', sizeof rest);
  // The split is at the first comma only, so the empty entry between the two commas stays at the
  // front of the rest.
  EXPECT_EQ(1, QEXNetioAliasList_split("a,,b", first, rest));
  EXPECT_STREQ("a", first);
  EXPECT_STREQ(",b", rest);
  // Index 128 is far beyond the two characters of the rest, yet it is cleared as well.
  EXPECT_EQ(0, rest[128]);
  EXPECT_EQ(1, QEXNetioAliasList_split("a", first, rest));
  EXPECT_STREQ("a", first);
  EXPECT_STREQ("", rest);
  std::strcpy(first, "keep");
  // An empty list has nothing to split off: the result is 0 and the first output keeps its old
  // content.
  EXPECT_EQ(0, QEXNetioAliasList_split("", first, rest));
  EXPECT_STREQ("keep", first);

  QEXNetioAliasList list;
  std::memset(list, 'z', sizeof list);
  // The alias is the text before "://". Without that separator the list becomes empty, even if it
  // held something before.
  QEXNetioAliasList_fromLocatorString(list, "udpv4://239.255.0.1");
  EXPECT_STREQ("udpv4", list);
  QEXNetioAliasList_fromLocatorString(list, "239.255.0.1");
  EXPECT_STREQ("", list);
  QEXNetioAliasList_fromLocatorString(list, "shmem://");
  EXPECT_STREQ("shmem", list);
  {
    NetioLogCapture log;
    // The prefix of 130 characters is cut to 128 and the cut is logged.
    std::string longPrefix = std::string(130, 'p') + "://x";
    QEXNetioAliasList_fromLocatorString(list, longPrefix.c_str());
    EXPECT_EQ(std::string(128, 'p'), std::string(list));
    EXPECT_TRUE(log.contains("locator string too long"));
  }

  const char *names[] = {"udpv4", "builtin.udpv4"};
  EXPECT_EQ(1, QEXNetioAliasList_fromStringArray(list, names, 2));
  EXPECT_EQ(1, QEXNetioAliasList_matches(list, "builtin.udpv4"));

  // An empty list on either side matches everything. Otherwise one shared alias is enough, and
  // aliases are compared whole, so "udp" does not match "udpv4".
  EXPECT_EQ(1, QEXNetioAliasList_matches("", "anything"));
  EXPECT_EQ(1, QEXNetioAliasList_matches("udpv4,builtin.udpv4", ""));
  EXPECT_EQ(1, QEXNetioAliasList_matches("udpv4,builtin.udpv4", "shmem,udpv4"));
  EXPECT_EQ(0, QEXNetioAliasList_matches("udpv4,builtin.udpv4", "builtin.udpv6"));
  EXPECT_EQ(0, QEXNetioAliasList_matches("udpv4", "udp"));
}

TEST(NetioAddressFilter, KeepsLeadingBits) {
  ZOVA_Transport_Address all;
  std::memset(all.network_ordered_value, 0xFF, sizeof all.network_ordered_value);
  QEXNetioAddressFilter f;
  // The number counts the trailing bits to ignore, not those to keep: 128 - 36 = 92 bits stay,
  // which is 11 whole bytes and the upper 4 bits of the twelfth, hence 0xF0. The stored address is
  // masked the same way.
  ASSERT_EQ(1, QEXNetioAddressFilter_from(&f, &all, 36));
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(0xFF, f.mask.network_ordered_value[i]) << i;
    EXPECT_EQ(0xFF, f.address.network_ordered_value[i]) << i;
  }
  EXPECT_EQ(0xF0, f.mask.network_ordered_value[11]);
  EXPECT_EQ(0xF0, f.address.network_ordered_value[11]);
  for (int i = 12; i < 16; ++i) {
    EXPECT_EQ(0, f.mask.network_ordered_value[i]) << i;
    EXPECT_EQ(0, f.address.network_ordered_value[i]) << i;
  }

  ZOVA_Transport_Address zero{};
  ZOVA_Transport_Address v4{};
  ZOVA_Transport_Address_from_string(&v4, "192.168.3.4");
  ZOVA_Transport_Address v6{};
  ZOVA_Transport_Address_from_string(&v6, "1::4");
  // Ignoring 32 bits compares the first 96. These are zero for an IPv4 address, so it matches the
  // zero address, while "1::4" differs in its first group.
  ASSERT_EQ(1, QEXNetioAddressFilter_from(&f, &zero, 32));
  EXPECT_EQ(1, QEXNetioAddressFilter_matches(&f, &v4));
  EXPECT_EQ(0, QEXNetioAddressFilter_matches(&f, &v6));
  // Ignoring 0 bits demands an exact match.
  ASSERT_EQ(1, QEXNetioAddressFilter_from(&f, &v4, 0));
  EXPECT_EQ(1, QEXNetioAddressFilter_matches(&f, &v4));
  EXPECT_EQ(0, QEXNetioAddressFilter_matches(&f, &zero));
  // Ignoring all 128 bits lets unrelated addresses match.
  ASSERT_EQ(1, QEXNetioAddressFilter_from(&f, &v6, 128));
  EXPECT_EQ(1, QEXNetioAddressFilter_matches(&f, &v4));

  NetioLogCapture log;
  QEXNetioAddressFilter untouched;
  // The marker shows that a count outside 0 to 128 is refused before the filter is written.
  std::memset(&untouched, 0x5A, sizeof untouched);
  EXPECT_EQ(0, QEXNetioAddressFilter_from(&untouched, &v4, 129));
  EXPECT_EQ(0, QEXNetioAddressFilter_from(&untouched, &v4, -1));
  EXPECT_EQ(0x5A, untouched.mask.network_ordered_value[0]);
}

class NetioDestinationList : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = REDAWorkerFactory_new(8);
    worker_ = REDAWorkerFactory_createWorker(factory_, "w");
    ea_ = REDAWorkerFactory_createExclusiveArea(factory_, 10);
    ASSERT_EQ(1, QEXNetioDestinationList_init(&list_, ea_));
  }
  // Releases in reverse order of creation: the list was initialized with the area, and the area
  // and worker came from the factory, which therefore goes last.
  void TearDown() override {
    QEXNetioDestinationList_finalize(&list_);
    REDAWorkerFactory_destroyExclusiveArea(factory_, ea_);
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
  }
  // Counts nodes by walking the links embedded in them. An empty list may give a null first node,
  // and the iteration is ended in either case.
  int size() {
    QEXNetioDestinationListNode *n = nullptr;
    EXPECT_EQ(1, QEXNetioDestinationList_startIteration(&list_, &n, worker_));
    int count = 0;
    for (REDAInlineListNode *p = n != nullptr ? &n->parent.node : nullptr; p != nullptr; p = p->next) {
      ++count;
    }
    EXPECT_EQ(1, QEXNetioDestinationList_endIteration(&list_, worker_));
    return count;
  }
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *ea_ = nullptr;
  QEXNetioDestinationList list_{};
};

TEST_F(NetioDestinationList, CountsAssertsAndRemovesAtZeroOrRemoveAll) {
  QEXNetioLocator a = makeLocator(1, "10.0.0.1", 7400);
  QEXNetioLocator b = makeLocator(1, "10.0.0.2", 7400);
  int added = 0;
  ASSERT_EQ(1, QEXNetioDestinationList_assert(&list_, &a, 1, &added, worker_));
  EXPECT_EQ(1, added);
  // Encapsulations take no part in equality.
  QEXNetioLocator aWithEncapsulation = a;
  uint16_t id = 1;
  QEXNetioLocator_addEncapsulations(&aWithEncapsulation, 1, &id, nullptr);
  ASSERT_EQ(1, QEXNetioDestinationList_assert(&list_, &aWithEncapsulation, 1, &added, worker_));
  EXPECT_EQ(0, added);
  // The second assert found an equal locator, so it raised the count to 2 instead of adding a
  // node.
  EXPECT_EQ(2, QEXNetioDestinationList_find(&list_, &a)->refCount);
  QEXNetioLocator both[] = {a, b};
  // Only b is new, so added is 1, while the count of a rises to 3.
  ASSERT_EQ(1, QEXNetioDestinationList_assert(&list_, both, 2, &added, worker_));
  EXPECT_EQ(1, added);
  EXPECT_EQ(2, size());
  // New nodes go to the front.
  QEXNetioDestinationListNode *first = nullptr;
  ASSERT_EQ(1, QEXNetioDestinationList_startIteration(&list_, &first, worker_));
  EXPECT_EQ(0, QEXNetioLocator_compare(&first->parent.locator, &b));
  QEXNetioDestinationList_endIteration(&list_, worker_);

  int removed = 7;
  // With the remove-all argument at 0 one reference is dropped: a goes from 3 to 2 and stays in
  // the list.
  ASSERT_EQ(1, QEXNetioDestinationList_remove(&list_, &a, 1, 0, &removed, worker_));
  EXPECT_EQ(0, removed);
  EXPECT_EQ(2, QEXNetioDestinationList_find(&list_, &a)->refCount);
  // With that argument at 1 the node goes at once, although its count is still 2.
  ASSERT_EQ(1, QEXNetioDestinationList_remove(&list_, &a, 1, 1, &removed, worker_));
  EXPECT_EQ(1, removed);
  EXPECT_EQ(nullptr, QEXNetioDestinationList_find(&list_, &a));
  // A locator not in the list is skipped.
  ASSERT_EQ(1, QEXNetioDestinationList_remove(&list_, &a, 1, 0, &removed, worker_));
  EXPECT_EQ(0, removed);
  // The count of b was 1, so a single plain remove takes it to zero and the node out of the list.
  ASSERT_EQ(1, QEXNetioDestinationList_remove(&list_, &b, 1, 0, &removed, worker_));
  EXPECT_EQ(1, removed);
  EXPECT_EQ(0, size());
}

TEST_F(NetioDestinationList, GrowsPastItsInitialPool) {
  for (uint32_t port = 1; port <= 40; ++port) {
    QEXNetioLocator l = makeLocator(1, "10.0.0.1", port);
    // Each port makes a distinct locator and so a new node. The added output is optional and may
    // be null.
    ASSERT_EQ(1, QEXNetioDestinationList_assert(&list_, &l, 1, nullptr, worker_));
  }
  EXPECT_EQ(40, size());
}

}  // namespace
