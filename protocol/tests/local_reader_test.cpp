// The common parts of a local reader against a facade that records its entry-port calls, and the
// acknowledgement sender without destinations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/local_reader.h"

namespace korvane::test {
namespace {

// Checks which entry ports a local reader opens and closes, and in what order, without a real
// transport. The code under test receives the embedded facade, and its two callbacks cast that
// pointer back to the recorder and log the port. The reference handed out on an add carries the
// port as its index, so a later remove, and the tests, can tell which port it stands for. Tests
// clear the log between phases, so each comparison covers one operation only.
struct RecordingFacade {
  COMMENDFacade facade{};
  std::vector<std::string> calls;  // "add <port>" and "remove <port>"
  std::vector<uint32_t> refuse;    // ports whose entry port cannot be made

  RecordingFacade() {
    facade.addEntryport = &add;
    facade.removeEntryport = &remove;
  }
  static RecordingFacade *of(COMMENDFacade *f) { return reinterpret_cast<RecordingFacade *>(f); }
  static int add(COMMENDFacade *f, REDAWeakReference *out, const QEXNetioLocatorInfo *info, REDAWorker *) {
    RecordingFacade *me = of(f);
    // A refused port returns 0 before anything is logged or written to out, so it leaves no trace
    // in calls.
    for (uint32_t p : me->refuse) {
      if (p == info->locator.port) return 0;
    }
    me->calls.push_back("add " + std::to_string(info->locator.port));
    *out = REDAWeakReference{reinterpret_cast<REDAWeakReferenceManager *>(0x10), info->locator.port, 1};
    return 1;
  }
  static int remove(COMMENDFacade *f, const REDAWeakReference *e, REDAWorker *) {
    of(f)->calls.push_back("remove " + std::to_string(e->_referentIndex));
    return 1;
  }
};
// of() casts a facade pointer straight to the enclosing struct, which works only while facade sits
// at offset 0; a member placed before it would break every callback.
static_assert(offsetof(RecordingFacade, facade) == 0);

// An IPv4 address takes the last four of the address octets, so setting 12 and 15 gives 127.0.0.1.
QEXNetioLocator unicast(uint32_t port) {
  QEXNetioLocator l{};
  l.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
  l.address.network_ordered_value[12] = 127;
  l.address.network_ordered_value[15] = 1;
  l.port = port;
  return l;
}
QEXNetioLocator multicast(uint32_t port) {
  QEXNetioLocator l = unicast(port);
  l.address.network_ordered_value[12] = 239;
  l.address.network_ordered_value[13] = 255;
  return l;
}

// Only a non-null marker: the recording callbacks ignore their worker, and the address must not be
// dereferenced.
REDAWorker *const kWorker = reinterpret_cast<REDAWorker *>(0x20);

TEST(LocalReaderTest, InitOpensUnicastPortsAndOnlyMulticastAddressesOfTheMulticastList) {
  RecordingFacade f;
  COMMENDLocalReaderProperty p{};
  p.unicastLocatorCount = 1;
  p.unicastLocators[0] = unicast(7411);
  p.multicastLocatorCount = 2;
  p.multicastLocators[0] = multicast(7401);
  p.multicastLocators[1] = unicast(7402);  // not a multicast address: skipped
  COMMENDLocalReaderRW rw{};
  ASSERT_EQ(1, COMMENDLocalReaderRW_init(&rw, &f.facade, &p, kWorker));
  EXPECT_EQ((std::vector<std::string>{"add 7411", "add 7401"}), f.calls);
  EXPECT_EQ(1, rw.unicastEntryportCount);
  EXPECT_EQ(1, rw.multicastEntryportCount);
  f.calls.clear();
  COMMENDLocalReaderRW_finalize(&rw, &f.facade, kWorker);
  EXPECT_EQ((std::vector<std::string>{"remove 7411", "remove 7401"}), f.calls);
}

TEST(LocalReaderTest, UpdateOpensTheNewPortsBeforeClosingTheOld) {
  RecordingFacade f;
  REDAWeakReference ports[COMMEND_LOCAL_READER_UNICAST_ENTRYPORT_MAX] = {};
  int32_t count = 0;
  QEXNetioLocator first[] = {unicast(1), unicast(2)};
  ASSERT_EQ(1, COMMENDFacade_updateEntryPorts(&f.facade, ports, &count, first, 2, "", kWorker));
  f.calls.clear();
  QEXNetioLocator second[] = {unicast(2), unicast(3)};
  ASSERT_EQ(1, COMMENDFacade_updateEntryPorts(&f.facade, ports, &count, second, 2, "", kWorker));
  // Port 2 is in both sets, yet it is opened again and its old reference removed: the sets are not
  // compared, and adding first keeps the port held throughout.
  EXPECT_EQ((std::vector<std::string>{"add 2", "add 3", "remove 1", "remove 2"}), f.calls);
  ASSERT_EQ(2, count);
  EXPECT_EQ(2u, ports[0]._referentIndex);
  EXPECT_EQ(3u, ports[1]._referentIndex);
  // A refused locator is left out and the set is still replaced.
  f.refuse = {5};
  // Port 5 is refused, so the count drops from 2 to 1 and port 4 takes slot 0.
  QEXNetioLocator third[] = {unicast(4), unicast(5)};
  ASSERT_EQ(1, COMMENDFacade_updateEntryPorts(&f.facade, ports, &count, third, 2, "", kWorker));
  EXPECT_EQ(1, count);
  EXPECT_EQ(4u, ports[0]._referentIndex);
}

TEST(LocalReaderTest, UpdateKeepsAKindWhoseCountIsMinusOneAndCutsMulticastToItsSlots) {
  RecordingFacade f;
  COMMENDLocalReaderProperty p{};
  p.unicastLocatorCount = 1;
  p.unicastLocators[0] = unicast(7411);
  COMMENDLocalReaderRW rw{};
  ASSERT_EQ(1, COMMENDLocalReaderRW_init(&rw, &f.facade, &p, kWorker));
  f.calls.clear();
  p.unicastLocatorCount = -1;
  p.multicastLocatorCount = 9;  // more than the 4 slots hold
  for (int i = 0; i < COMMEND_LOCAL_READER_MULTICAST_ENTRYPORT_MAX; ++i) {
    p.multicastLocators[i] = multicast(7500 + static_cast<uint32_t>(i));
  }
  ASSERT_EQ(1, COMMENDLocalReaderRW_updateEntryports(&rw, &f.facade, &p, kWorker));
  EXPECT_EQ(1, rw.unicastEntryportCount);
  EXPECT_EQ(7411u, rw.unicastEntryports[0]._referentIndex);
  EXPECT_EQ(COMMEND_LOCAL_READER_MULTICAST_ENTRYPORT_MAX, rw.multicastEntryportCount);
  // Ports 7500 to 7503 are added; nothing is removed, as no multicast port was open and the
  // unicast one is kept.
  EXPECT_EQ(4u, f.calls.size());
  COMMENDLocalReaderRW_finalize(&rw, &f.facade, kWorker);
}

TEST(LocalReaderTest, SendAckWithoutDestinationsSendsNothingAndSucceeds) {
  RecordingFacade f;  // no generator: reaching it would crash
  MIGRtpsBitmap b{};
  const MIGRtpsGuid writer{{1, 2, 3}, 0x102};
  // Starts at a value no real size has, so the last check shows it was left untouched.
  int32_t size = -1;
  EXPECT_EQ(1, COMMENDFacade_sendAck(&f.facade, &size, nullptr, 0, 0, 0, 0x107, &writer, &b, 1, COMMEND_ACK_KIND_ACK,
                                     nullptr, kWorker));
  EXPECT_EQ(-1, size);
}

}  // namespace
}  // namespace korvane::test
