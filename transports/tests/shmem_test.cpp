/*
 * Exercises the shared-memory transport through its plugin function table and by reading the
 * segment header, queue state and /dev/shm objects directly. A typical test derives a property,
 * names its ports, creates a plugin, then a receiver and a sender on one port, and passes messages
 * between them. Declaration order matters: locals die in reverse, so resources go before their
 * plugin, and log captures and logging switches must exist before the call they observe. Keys
 * shifted per process keep parallel runs apart. The last group covers the traffic copy, which
 * sends shared-memory messages out again over UDP when both an address and its log level are set.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/tests/fake_interfaces.h"
#include "testsupport/test_env.h"
#include "transports/tests/shmem_fixture.h"
#include "transports/transport_log.h"
#include "transports/tests/transport_log_capture.h"

namespace {

using namespace korvane::test;

// Pins the defaults as literals, so a changed default fails here and not in a peer that was built
// with the old value. Other tests lean on these numbers, such as the 64 entries and the
// 1048576-byte buffer of the full-queue test.
TEST(ShmemProperty, DefaultsAndSegmentSize) {
  const ZOVA_Transport_Shmem_Property &d = ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT;
  EXPECT_EQ(ZOVA_TRANSPORT_CLASSID_SHMEM, d.parent.classid);
  EXPECT_EQ(0x2, d.parent.properties_bitmap);
  EXPECT_EQ(1024, d.parent.gather_send_buffer_count_max);
  EXPECT_EQ(65536, d.parent.message_size_max);
  EXPECT_EQ(64, d.received_message_count_max);
  EXPECT_EQ(1048576, d.receive_buffer_size);
  EXPECT_EQ(7399u, d.snifferPort);
  EXPECT_EQ(1000u, d.maxAllowedWriterDurationMillisec);
  ZOVA_Transport_Address zero{};
  EXPECT_EQ(0, std::memcmp(&zero, &d.snifferAddress, sizeof zero)) << "the traffic copy is off by default";
  // The segment holds more than the receive buffer: 1115268 - 1048576 leaves 66692 bytes for
  // everything else at the default limits.
  EXPECT_EQ(1115268, ZOVA_Transport_Shmem_getSegmentSize(&d));
  EXPECT_TRUE(ZOVA_Transport_Shmem_Property_verify(&d));
}

// Each case starts from the defaults and breaks one or two rules. An empty message list marks a
// property that must be accepted, so the same list drives both the expected result and the
// expected log. The last case has a buffer size that fits 32 bits by itself, but not once the rest
// of the queue memory is added to it.
TEST(ShmemProperty, VerifyRefusesEachBrokenRuleAndReportsAll) {
  struct Case {
    const char *name;
    void (*change)(ZOVA_Transport_Shmem_Property &);
    std::vector<const char *> messages;
  } cases[] = {
      {"classid 1", [](ZOVA_Transport_Shmem_Property &p) { p.parent.classid = 1; }, {"classid is incorrect"}},
      {"510 classid", [](ZOVA_Transport_Shmem_Property &p) { p.parent.classid = ZOVA_TRANSPORT_CLASSID_SHMEM_510; }, {}},
      {"address bits", [](ZOVA_Transport_Shmem_Property &p) { p.parent.address_bit_count = 8; },
       {"address_bit_count is incorrect"}},
      {"no entries", [](ZOVA_Transport_Shmem_Property &p) { p.received_message_count_max = 0; },
       {"received_message_count_max < 1"}},
      {"small buffer", [](ZOVA_Transport_Shmem_Property &p) { p.receive_buffer_size = 1000; },
       {"receive_buffer_size < message_size_max"}},
      {"two at once",
       [](ZOVA_Transport_Shmem_Property &p) {
         // Two rules are broken together, and both messages are expected, so verification must go
         // on after the first failure instead of returning at once.
         p.parent.classid = 7;
         p.receive_buffer_size = 10;
       },
       {"classid is incorrect", "receive_buffer_size < message_size_max"}},
      {"beyond 32-bit offsets", [](ZOVA_Transport_Shmem_Property &p) { p.receive_buffer_size = INT32_MAX - 100; },
       {"queue memory size exceeds"}},
  };
  for (const Case &c : cases) {
    TransportLogCapture log;
    ZOVA_Transport_Shmem_Property p = ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT;
    c.change(p);
    EXPECT_EQ(c.messages.empty() ? 1 : 0, ZOVA_Transport_Shmem_Property_verify(&p)) << c.name;
    for (const char *m : c.messages) EXPECT_TRUE(log.contains(m)) << c.name << ": " << m;
    // Creation has to reach the same verdict as the direct call: a refused property gives a null
    // plugin and one more, general message on top of the specific ones.
    ShmemPlugin plugin(p);
    EXPECT_EQ(c.messages.empty(), plugin.p != nullptr) << c.name;
    if (!c.messages.empty()) {
      EXPECT_TRUE(log.contains("Invalid transport properties.")) << c.name;
    }
  }
}

TEST(Shmem, SmallOperations) {
  ShmemPlugin plugin(shmemProperty());
  ASSERT_NE(nullptr, plugin.p);
  TransportLogCapture log;
  expectLocalTransportOperations(plugin.p, "shmem", ZOVA_TRANSPORT_CLASSID_SHMEM);
  // The count is exact, so a helper that makes one more or one fewer misuse call fails here. The
  // capture starts after the plugin is created and leaves out whatever creation logged.
  EXPECT_EQ(3, log.count("!precondition"));
  EXPECT_EQ(1, ZOVA_Transport_Shmem_is_valid(plugin.p));
}

// Uses the default key offsets without the per-process shift, because the names below are
// literals. Two runs of this test at once on one host would therefore meet on the same objects of
// port 7410.
TEST(Shmem, ObjectNamesFollowTheDefaultKeysAndOnlyTheUserMayOpenThem) {
  ZOVA_Transport_Shmem_Property p = ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT;
  ShmemPorts ports(p, {7410});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver rx(plugin.p, 7410);
  ASSERT_TRUE(rx.created);
  // Port 7410 is 0x1cf2, and each key is its offset plus the port: 0x400000, 0x800000 and 0xb00000
  // for segment, semaphore and mutex. The file names below end in these keys in hexadecimal.
  EXPECT_EQ(0x401cf2, ZOVA_Transport_Shmem_getSegmentKey(&p, 7410));
  EXPECT_EQ(0x801cf2, ZOVA_Transport_Shmem_getSemaphoreKey(&p, 7410));
  EXPECT_EQ(0xb01cf2, ZOVA_Transport_Shmem_getMutexKey(&p, 7410));
  for (const char *name : {"/dev/shm/QEXOsapiSharedMemorySegment_401cf2", "/dev/shm/QEXOsapiSharedMemorySegmentID_401cf2",
                           "/dev/shm/QEXOsapiSharedMemorySemMutex1-801cf2",
                           "/dev/shm/QEXOsapiSharedMemorySemMutex2-b01cf2"}) {
    struct stat st {};
    ASSERT_EQ(0, stat(name, &st)) << name;
    // Read and write for the owner and nothing for group or others. The mask drops the file type
    // bits that stat also returns in st_mode.
    EXPECT_EQ(0600u, st.st_mode & 0777u) << name;
  }
  const ZOVA_Transport_Shmem_SegmentHeader *h = rx.resource()->_header;
  EXPECT_EQ(ZOVA_TRANSPORT_SHMEM_SEGMENT_MAGIC, h->magic);
  EXPECT_EQ(2, h->majorVersion);
  EXPECT_EQ(0, h->minorVersion);
  // The queue starts right behind the header at byte 20. The header checks further down use the
  // same offset as their valid value.
  EXPECT_EQ(20u, h->queueOffset);
  EXPECT_EQ(0u, h->epoch);
  EXPECT_EQ(1115268u, h->segmentSize);
  EXPECT_EQ(64, rx.resource()->_queue._desc._messageCountMax);
  EXPECT_EQ(65536, rx.resource()->_queue._desc._messageSizeMax);
}

// Follows the number handed out for port 0 through a failure: 1, 2, then 3, which is taken, then
// 4. The last request gets 4 although port 3 is free again by then, because the holder's block has
// ended.
TEST(Shmem, PortZeroPicksTheNextNumberAndAFailedRequestUsesItsNumberUp) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {1, 2, 3});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver first(plugin.p, 0);
  ShmemReceiver second(plugin.p, 0);
  ASSERT_TRUE(first.created);
  ASSERT_TRUE(second.created);
  EXPECT_EQ(1u, first.port);
  EXPECT_EQ(2u, second.port);
  {
    // Port 3 is taken by another transport of this process: the request for port 0 that lands on
    // it fails and its number is gone.
    ShmemPlugin other(p);
    // The holder sits on a second plugin with the same keys and asks for port 3 by number, so the
    // first plugin's own numbering does not move and its next request still lands on 3.
    ShmemReceiver holder(other.p, 3);
    ASSERT_TRUE(holder.created);
    TransportLogCapture log;
    ShmemReceiver third(plugin.p, 0);
    EXPECT_FALSE(third.created);
    EXPECT_EQ(nullptr, third.r);
    EXPECT_TRUE(log.contains("0X3 in use")) << log.text();
    EXPECT_EQ(1, ZOVA_Transport_Shmem_is_valid(plugin.p)) << "a port in use does not invalidate the transport";
  }
  // Port 4 is not in the ports list above, so the test removes its objects itself, before the
  // request against leftovers and again at the end.
  unlinkShmemPort(p, 4);
  ShmemReceiver fourth(plugin.p, 0);
  EXPECT_TRUE(fourth.created);
  EXPECT_EQ(4u, fourth.port);
  unlinkShmemPort(p, 4);
}

TEST(Shmem, MulticastIsRefusedAndSharingGoesByPort) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {21});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ZOVA_Transport_Plugin *t = plugin.p;
  ZOVA_Transport_Address group = address("239.255.0.1");
  // A non-null start value, so that the null check after the refused call proves that the call
  // cleared the handle.
  ZOVA_Transport_RecvResource_t r = reinterpret_cast<ZOVA_Transport_RecvResource_t>(0x1);
  ZOVA_Transport_Port_t port = 21;
  EXPECT_EQ(0, t->create_recvresource_rrEA(t, &r, &port, &group, 0));
  EXPECT_EQ(nullptr, r);
  ZOVA_Transport_SendResource_t s = nullptr;
  EXPECT_EQ(0, t->create_sendresource_srEA(t, &s, &group, 21, 0));
  EXPECT_EQ(nullptr, s);

  ShmemReceiver rx(t, 21);
  ASSERT_TRUE(rx.created);
  // Sharing depends on the port and on the address not being multicast: 21 matches, 22 does not,
  // and the group is refused even with the matching port. The successful share is paired with an
  // unshare before the resource goes away.
  EXPECT_EQ(1, t->share_recvresource_rrEA(t, &rx.r, 21, nullptr, 0));
  EXPECT_EQ(0, t->share_recvresource_rrEA(t, &rx.r, 22, nullptr, 0));
  EXPECT_EQ(0, t->share_recvresource_rrEA(t, &rx.r, 21, &group, 0));
  EXPECT_EQ(1, t->unshare_recvresource_rrEA(t, &rx.r, 21, nullptr, 0));

  ShmemSender tx(t, 21);
  ASSERT_TRUE(tx.created);
  ZOVA_Transport_Address unicast = shmemDestination();
  EXPECT_EQ(1, t->share_sendresource_srEA(t, &tx.r, &unicast, 21, 0));
  EXPECT_EQ(0, t->share_sendresource_srEA(t, &tx.r, &unicast, 22, 0));
  EXPECT_EQ(0, t->share_sendresource_srEA(t, &tx.r, &group, 21, 0));
  EXPECT_EQ(1, t->unshare_sendresource_srEA(t, &tx.r, &unicast, 21, 0));
}

TEST(Shmem, GatheredBuffersArriveAsOneMessageLentFromTheSegment) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {31});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver rx(plugin.p, 31);
  ShmemSender tx(plugin.p, 31);
  ASSERT_TRUE(rx.created && tx.created);
  EXPECT_EQ(1, tx.resource()->_attached);
  char a[] = "head-", c[] = "-tail";
  // An empty buffer between two full ones is legal, even with a null pointer, and adds nothing: 5
  // + 0 + 5 gives the 10 bytes checked below.
  ZOVA_Transport_Buffer b[3] = {{5, a}, {0, nullptr}, {5, c}};
  ZOVA_Transport_Address d = shmemDestination();
  ASSERT_EQ(1, plugin.p->send(plugin.p, &tx.r, &d, 31, 0, b, 3, testWorker()));
  ZOVA_Transport_Message m{};
  ASSERT_EQ(1, plugin.p->receive_rEA(plugin.p, &m, nullptr, &rx.r, testWorker()));
  ASSERT_EQ(10, m.buffer.length);
  EXPECT_EQ("head--tail", std::string(m.buffer.pointer, 10));
  const char *segment = static_cast<const char *>(rx.resource()->_segment.address);
  // The message pointer must lie inside the receiver's own mapping, from its first byte up to but
  // not including its end. A copy into private memory would fall outside that range.
  EXPECT_GE(m.buffer.pointer, segment);
  EXPECT_LT(m.buffer.pointer, segment + rx.resource()->_header->segmentSize) << "lent in place";
  // -1 stands for no loan. A received message carries another value until it is returned, and the
  // return sets it back to -1.
  EXPECT_NE(-1, m.loaned_buffer_param);
  plugin.p->return_loaned_buffer_rEA(plugin.p, &rx.r, &m, testWorker());
  EXPECT_EQ(-1, m.loaned_buffer_param);
  REDAConcurrentQueueInfo info;
  ASSERT_TRUE(REDAConcurrentQueue_getInfoEA(&rx.resource()->_queue, &info));
  EXPECT_EQ(0, info.releaseOnLoan) << "the loan's return released the entry";
  // Equal counters mean that the space reserved for the message was given back in full. A lost
  // release would slowly eat up the queue.
  EXPECT_EQ(info.bytesReserved, info.bytesReleased);
}

TEST(Shmem, BadGatherListsAreRefused) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {32});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver rx(plugin.p, 32);
  ShmemSender tx(plugin.p, 32);
  ZOVA_Transport_Address d = shmemDestination();
  char x[4] = "abc";
  // The lists cover cases that a check of the total alone would miss: 3 and -1 add up to a
  // plausible 2, and twice INT32_MAX is 4294967294, too large for a signed 32-bit length. Empty
  // buffers are refused here because nothing but empty ones is in the list.
  struct Case {
    const char *name;
    std::vector<ZOVA_Transport_Buffer> buffers;
  } cases[] = {
      {"negative length", {{3, x}, {-1, x}}},
      {"only empty buffers", {{0, nullptr}, {0, x}}},
      {"length without bytes", {{3, nullptr}}},
      {"total beyond 32 bits", {{INT32_MAX, x}, {INT32_MAX, x}}},
  };
  for (const Case &c : cases) {
    TransportLogCapture log;
    EXPECT_EQ(0, plugin.p->send(plugin.p, &tx.r, &d, 32, 0, c.buffers.data(), static_cast<int>(c.buffers.size()),
                                testWorker()))
        << c.name;
    EXPECT_TRUE(log.contains("invalid gather list")) << c.name;
  }
  TransportLogCapture log;
  // A null buffer array with a count of 1, then a null send resource: both must come back as 0
  // without being followed.
  EXPECT_EQ(0, plugin.p->send(plugin.p, &tx.r, &d, 32, 0, nullptr, 1, testWorker()));
  EXPECT_EQ(0, plugin.p->send(plugin.p, nullptr, &d, 32, 0, nullptr, 1, testWorker()));
  EXPECT_TRUE(log.contains("!precondition"));
  EXPECT_EQ(1, tx.send("after")) << "nothing was reserved by the refused sends";
  EXPECT_EQ("after", rx.receive());
}

TEST(Shmem, SendsBeforeTheReceiverAreDroppedAndTheFirstAfterItAttaches) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {41});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  // The sender comes first on purpose of the order under test: creation succeeds without a segment
  // and leaves the resource unattached, so applications may start in either order. Messages sent
  // meanwhile are not kept, and the first one received is the one sent after the receiver exists.
  ShmemSender tx(plugin.p, 41);
  ASSERT_TRUE(tx.created) << "a send resource exists before its receiver";
  EXPECT_EQ(0, tx.resource()->_attached);
  EXPECT_EQ(0, tx.send("lost-1"));
  EXPECT_EQ(0, tx.send("lost-2"));
  ShmemReceiver rx(plugin.p, 41);
  ASSERT_TRUE(rx.created);
  EXPECT_EQ(1, tx.send("first"));
  EXPECT_EQ(1, tx.resource()->_attached);
  EXPECT_EQ("first", rx.receive());
}

TEST(Shmem, ADestroyedReceiverMakesWritersAttachToTheNextOne) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {51});
  ShmemPlugin receiving(p);
  ShmemPlugin sending(p);
  ASSERT_NE(nullptr, receiving.p);
  ASSERT_NE(nullptr, sending.p);
  ShmemSender tx(sending.p, 51);
  // Held by pointer so that the receiver can be destroyed in the middle of the test, while the
  // sender on the other plugin lives on.
  auto *first = new ShmemReceiver(receiving.p, 51);
  ASSERT_TRUE(first->created);
  ASSERT_EQ(1, tx.send("one"));
  EXPECT_EQ("one", first->receive());
  // This header is the writer's own mapping and outlives the receiver. It has to be read before
  // the next send, because that send makes the writer detach.
  ZOVA_Transport_Shmem_SegmentHeader *oldHeader = tx.resource()->_header;
  delete first;  // raises the epoch of the segment the writer still maps
  EXPECT_EQ(1u, oldHeader->epoch);
  EXPECT_EQ(0, tx.send("nobody")) << "the writer detaches and finds no receiver";
  EXPECT_EQ(0, tx.resource()->_attached);
  ShmemReceiver second(receiving.p, 51);
  ASSERT_TRUE(second.created);
  EXPECT_EQ(0u, second.resource()->_header->epoch) << "a fresh segment";
  ASSERT_EQ(1, tx.send("two"));
  EXPECT_EQ("two", second.receive());
}

TEST(Shmem, AFullQueueDropsAndStillSignals) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {61});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver rx(plugin.p, 61);
  ShmemSender tx(plugin.p, 61);
  // Fills all 64 entries of the default limit with short messages, so the entries run out long
  // before the 1048576 data bytes do.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(1, tx.send("m" + std::to_string(i))) << i;
  // Empty the semaphore, so that the refused send's signal is seen below.
  ASSERT_TRUE(QEXOsapiSharedMemorySemMutex_take(&rx.resource()->_portSemaphore, nullptr,
                                                QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE));
  {
    TransportLogCapture log;
    EXPECT_EQ(0, tx.send("m64"));
    EXPECT_TRUE(log.contains("failed to add data. shmem queue for port 0x3d is full (received_message_count_max=64, "
                             "receive_buffer_size=1048576). Try to increase queue resource limits."))
        << log.text();
  }
  // The take above used up the signal left by the accepted sends, so success here can only come
  // from the refused one. Without that signal a receiver could stay asleep beside a full queue.
  ASSERT_TRUE(QEXOsapiSharedMemorySemMutex_take(&rx.resource()->_portSemaphore, nullptr,
                                                QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE))
      << "the refused send signalled";
  // The semaphore is empty at this point, yet 64 messages come out in order: receive must look
  // into the queue and cannot count on one signal per message.
  for (int i = 0; i < 64; ++i) ASSERT_EQ("m" + std::to_string(i), rx.receive()) << i;
  EXPECT_EQ(1, tx.send("room again"));
  EXPECT_EQ("room again", rx.receive());

  // Room for the data runs out before the entries do.
  ZOVA_Transport_Shmem_Property small = p;
  // Three messages of 60000 bytes take 180000 of the 196608 data bytes, and a fourth would need
  // 240000. With 64 entries allowed, the data space is the limit that stops the loop.
  small.receive_buffer_size = 3 * 65536;
  ShmemPorts smallPorts(small, {62});
  ShmemPlugin smallPlugin(small);
  ShmemReceiver srx(smallPlugin.p, 62);
  ShmemSender stx(smallPlugin.p, 62);
  std::string big(60000, 'b');
  int sent = 0;
  while (sent < 10 && stx.send(big) == 1) ++sent;
  EXPECT_EQ(3, sent);
}

// One unblock has a lasting effect: three receives in a row return an empty message with result 1.
// A message queued afterwards still comes out first, and then the empty results go on.
TEST(Shmem, UnblockMakesEveryEmptyReceiveReturnAtOnce) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {71});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver rx(plugin.p, 71);
  ShmemSender tx(plugin.p, 71);
  ASSERT_EQ(1, plugin.p->unblock_receive_rrEA(plugin.p, &rx.r, testWorker()));
  for (int i = 0; i < 3; ++i) {
    int rc = 0;
    EXPECT_EQ("", rx.receive(&rc));
    EXPECT_EQ(1, rc) << "an empty message, never -1";
  }
  ASSERT_EQ(1, tx.send("still delivered"));
  EXPECT_EQ("still delivered", rx.receive());
  int rc = 0;
  EXPECT_EQ("", rx.receive(&rc));
  EXPECT_EQ(1, rc);
}

TEST(Shmem, ANeverBlockingReceiveReturnsAnEmptyMessage) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  // Adds bit 0x1 to the default 0x2. With it an empty queue yields an empty message with result 1
  // and no unblock call, both before the first message and after the queue is drained.
  p.parent.properties_bitmap = 0x3;
  ShmemPorts ports(p, {72});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver rx(plugin.p, 72);
  ShmemSender tx(plugin.p, 72);
  int rc = 0;
  EXPECT_EQ("", rx.receive(&rc));
  EXPECT_EQ(1, rc);
  ASSERT_EQ(1, tx.send("x"));
  EXPECT_EQ("x", rx.receive());
  EXPECT_EQ("", rx.receive(&rc));
  EXPECT_EQ(1, rc);
}

// The flag lets the plugin be created and strikes at the first receive resource. Unlike a port in
// use, this failure invalidates the whole transport, and the objects made on the way must be gone
// afterwards.
TEST(Shmem, TheDisableFlagFailsReceiveResourcesAndInvalidatesTheTransport) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  p.CORE_6518_unit_test_disable_shmem = 1;
  ShmemPorts ports(p, {81});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  TransportLogCapture log;
  ShmemReceiver rx(plugin.p, 81);
  EXPECT_FALSE(rx.created);
  EXPECT_EQ(0, ZOVA_Transport_Shmem_is_valid(plugin.p));
  EXPECT_FALSE(log.contains("recvResource")) << "the flag's failure is not reported as one";
  struct stat st {};
  char name[64];
  QEXOsapiSharedMemory_segmentName(name, sizeof name, ZOVA_Transport_Shmem_getSegmentKey(&p, 81));
  // The generated name already begins with a slash, so putting /dev/shm in front gives its path. A
  // nonzero stat result means that the object is no longer there.
  EXPECT_NE(0, stat((std::string("/dev/shm") + name).c_str(), &st)) << "the segment was removed again";
  QEXOsapiSharedMemory_semMutexName(name, sizeof name, QEX_OSAPI_SHARED_MEMORY_MUTEX,
                                    ZOVA_Transport_Shmem_getMutexKey(&p, 81));
  EXPECT_NE(0, stat((std::string("/dev/shm") + name).c_str(), &st)) << "the port mutex it made was removed";
}

TEST(Shmem, SegmentVersionsMustMatch) {
  ZOVA_Transport_Shmem_Property legacy = shmemProperty();
  // The request for the old layout travels in a spare bit of the sniffer port. Creation takes the
  // bit out again and keeps it as segment version 1, which the two checks after creation confirm.
  legacy.snifferPort |= ZOVA_TRANSPORT_SHMEM_LEGACY_VERSION_BIT;
  ShmemPorts ports(legacy, {91});
  ShmemPlugin old(legacy);
  ASSERT_NE(nullptr, old.p);
  EXPECT_EQ(7399u, old.shmem()->_property.snifferPort) << "the version bit is no part of the port";
  EXPECT_EQ(1, old.shmem()->_segmentVersion);
  ShmemReceiver rx(old.p, 91);
  ASSERT_TRUE(rx.created);
  EXPECT_EQ(1, rx.resource()->_header->majorVersion);
  EXPECT_EQ(1, rx.resource()->_queue._majorVersion) << "the legacy queue layout";
  ShmemSender same(old.p, 91);
  EXPECT_EQ(1, same.send("legacy"));
  EXPECT_EQ("legacy", rx.receive());

  // The key shift is fixed for the life of the process, so this plugin computes the same keys as
  // the legacy one and finds its segment on port 91.
  ZOVA_Transport_Shmem_Property current = shmemProperty();
  ShmemPlugin now(current);
  TransportLogCapture log;
  ShmemSender tx(now.p, 91);
  // A version mismatch is treated like a missing receiver: the send resource exists but stays
  // unattached, and sends return 0.
  EXPECT_TRUE(tx.created);
  EXPECT_EQ(0, tx.resource()->_attached);
  EXPECT_EQ(0, tx.send("refused"));
  EXPECT_TRUE(log.contains("incompatible shared memory protocol detected.\n   Current version 2.0 not compatible with 1.0."))
      << log.text();
  EXPECT_TRUE(log.contains("All applications using ZOVA must use compatible shared memory protocols."));
}

TEST(Shmem, SegmentChecksRefuseForeignOrSmallSegments) {
  // A header on the stack, with major version 2, queue offset 20, epoch 0 and size 1000. A needed
  // size of 0 accepts this segment whatever its size, 1000 is the exact fit, and 1001 is one byte
  // too many.
  ZOVA_Transport_Shmem_SegmentHeader h{ZOVA_TRANSPORT_SHMEM_SEGMENT_MAGIC, 2, 0, 20, 0, 1000};
  EXPECT_EQ(1, ZOVA_Transport_Shmem_is_segment_compatible(&h, 0, 2));
  EXPECT_EQ(1, ZOVA_Transport_Shmem_is_segment_compatible(&h, 1000, 2));
  TransportLogCapture log;
  EXPECT_EQ(0, ZOVA_Transport_Shmem_is_segment_compatible(&h, 1001, 2));
  EXPECT_TRUE(log.contains("incompatible shared memory segment found.\n   Found segment of size 1000.  Needed 1001."));
  EXPECT_EQ(0, ZOVA_Transport_Shmem_is_segment_compatible(&h, 0, 1));
  h.magic = 0x12345678;
  EXPECT_EQ(0, ZOVA_Transport_Shmem_is_segment_compatible(&h, 0, 2));
  EXPECT_TRUE(log.contains("incompatible shared memory segment detected."));
}

// Changes the header through the receiver's mapping, which the writer shares, and creates a new
// sender per case because attaching is tried at creation. Offset 4 points into the 20-byte header
// and 22 is not a multiple of 4. The saved header is put back at the end, so the final attach
// shows that the changed fields alone caused the refusals.
TEST(Shmem, AWriterRefusesASegmentWhoseHeaderDoesNotFitItsMapping) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {101});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver rx(plugin.p, 101);
  ASSERT_TRUE(rx.created);
  ZOVA_Transport_Shmem_SegmentHeader *h = rx.resource()->_header;
  struct Case {
    const char *name;
    uint32_t queueOffset, segmentSize;
  } cases[] = {
      {"queue beyond the mapping", 0x7FFFFFF0u, h->segmentSize},
      {"queue inside the header", 4, h->segmentSize},
      {"size beyond the mapping", 20, h->segmentSize + 4096},
      {"unaligned queue", 22, h->segmentSize},
  };
  const ZOVA_Transport_Shmem_SegmentHeader saved = *h;
  for (const Case &c : cases) {
    h->queueOffset = c.queueOffset;
    h->segmentSize = c.segmentSize;
    TransportLogCapture log;
    ShmemSender tx(plugin.p, 101);
    EXPECT_EQ(0, tx.resource()->_attached) << c.name;
    EXPECT_TRUE(log.contains("invalid shared memory segment")) << c.name << log.text();
  }
  *h = saved;
  ShmemSender tx(plugin.p, 101);
  EXPECT_EQ(1, tx.resource()->_attached);
}

TEST(Shmem, AWriterWithALargerMessageSizeIsRefused) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {111});
  ShmemPlugin receiving(p);
  ShmemReceiver rx(receiving.p, 111);
  ASSERT_TRUE(rx.created);
  ZOVA_Transport_Shmem_Property larger = p;
  larger.parent.message_size_max = 131072;
  // Twice the message size satisfies the rule that the buffer holds at least one largest message.
  // The sender's 262144 bytes are still fewer than the receiver's 1048576, so the refusal rests on
  // the message size and not on the buffer.
  larger.receive_buffer_size = 2 * 131072;
  ShmemPlugin sending(larger);
  ASSERT_NE(nullptr, sending.p);
  TransportLogCapture log;
  ShmemSender tx(sending.p, 111);
  EXPECT_EQ(0, tx.resource()->_attached);
  EXPECT_TRUE(log.contains("Found segment with max message size 65536.  Needed 131072.")) << log.text();
}

// Another process may write anything into the segment of a port it can open: what the queue
// holds is checked before a message is lent, a damaged queue lends nothing, and the port works
// again from the writers' next message.
TEST(Shmem, ADamagedQueueLendsNothingAndTheNextMessageArrives) {
  // The functions write straight into the shared queue after one message has been completed in
  // entry 0. The sizes tried are 65537, one above the limit, and INT32_MAX, where adding anything
  // to it would overflow.
  struct Case {
    const char *name;
    void (*damage)(REDAConcurrentQueue &q);
  } cases[] = {
      {"a completed entry longer than the largest message",
       [](REDAConcurrentQueue &q) { q._table[0].size = q._desc._messageSizeMax + 1; }},
      {"a completed entry of every byte there is", [](REDAConcurrentQueue &q) { q._table[0].size = INT32_MAX; }},
      {"a read index outside the table", [](REDAConcurrentQueue &q) { q._state->readIndex = 0xFFFFu; }},
      {"a read offset outside the data", [](REDAConcurrentQueue &q) { q._state->readOffset = 0x7FFFFFF8u; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZOVA_Transport_Shmem_Property p = shmemProperty();
    p.parent.properties_bitmap = 0x3;  // the receives below return at once
    ShmemPorts ports(p, {141});
    ShmemPlugin plugin(p);
    ASSERT_NE(nullptr, plugin.p);
    ShmemReceiver rx(plugin.p, 141);
    ShmemSender tx(plugin.p, 141);
    ASSERT_TRUE(rx.created && tx.created);
    ASSERT_EQ(1, tx.send("the first message"));
    c.damage(rx.resource()->_queue);
    {
      TransportLogCapture log;
      uint32_t sub = 0, inst = 0;
      // The queue reports through its own log, with masks separate from the transport's. They are
      // global, so they are saved here and put back after the receive.
      REDALog_getBitmaps(&sub, &inst);
      REDALog_setBitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR);  // the queue's own report
      int rc = 0;
      EXPECT_EQ("", rx.receive(&rc));
      EXPECT_EQ(1, rc);
      REDALog_setBitmaps(sub, inst);
      EXPECT_TRUE(log.contains("Damaged queue state")) << log.text();
    }
    // The first message is given up with the damaged state. Delivery of this one shows that the
    // receiver brought the queue back to a usable state without being recreated.
    ASSERT_EQ(1, tx.send("after the damage"));
    EXPECT_EQ("after the damage", rx.receive());
  }
}

TEST(Shmem, DeleteRemovesTheReceiversObjects) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {121});
  char names[4][64];
  QEXOsapiSharedMemory_segmentName(names[0], 64, ZOVA_Transport_Shmem_getSegmentKey(&p, 121));
  QEXOsapiSharedMemory_segmentIdName(names[1], 64, ZOVA_Transport_Shmem_getSegmentKey(&p, 121));
  // Kind 1 is the binary semaphore and kind 2 the mutex, the same digits that appear in the
  // SemMutex1 and SemMutex2 file names.
  QEXOsapiSharedMemory_semMutexName(names[2], 64, 1, ZOVA_Transport_Shmem_getSemaphoreKey(&p, 121));
  QEXOsapiSharedMemory_semMutexName(names[3], 64, 2, ZOVA_Transport_Shmem_getMutexKey(&p, 121));
  {
    // The inner block ends the receiver and then the plugin. The names are built outside it, so
    // the same four paths can be checked before and after.
    ShmemPlugin plugin(p);
    ShmemReceiver rx(plugin.p, 121);
    ASSERT_TRUE(rx.created);
    for (auto &n : names) {
      struct stat st {};
      EXPECT_EQ(0, stat((std::string("/dev/shm") + n).c_str(), &st)) << n;
    }
  }
  for (auto &n : names) {
    struct stat st {};
    EXPECT_NE(0, stat((std::string("/dev/shm") + n).c_str(), &st)) << n;
  }
}

// --- The traffic copy ---

struct CopyReceiver {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int port = 0;
  CopyReceiver() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, so the system picks a free one, and getsockname then
    // reads back which. Tests put that number into the sniffer port.
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t l = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &l);
    port = ntohs(a.sin_port);
    // Two seconds at most: a copy that never arrives turns into an empty string from next() and a
    // failed comparison, not a test that hangs.
    timeval tv{2, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~CopyReceiver() { close(s); }
  std::string next() {
    char b[256];
    ssize_t n = recv(s, b, sizeof b, 0);
    return n > 0 ? std::string(b, static_cast<size_t>(n)) : std::string();
  }
};

// Turns the copy's logging on for the test's life.
struct SnifferLogging {
  uint32_t sub = 0, inst = 0;
  SnifferLogging() {
    // The masks are global to the process, so the previous values are kept and put back by the
    // destructor, even when a test changes them again in between. Create this object before the
    // plugin, since creation decides whether there is a copy transport.
    ZOVA_TransportLog_getBitmaps(&sub, &inst);
    ZOVA_TransportLog_setBitmaps(sub | ZOVA_TransportLog_SUBMODULE_SHMEM, QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING |
                                                                              ZOVA_TRANSPORT_SHMEM_SNIFFER_LEVEL_BIT);
  }
  ~SnifferLogging() { ZOVA_TransportLog_setBitmaps(sub, inst); }
};

TEST(ShmemSniffer, OffWithoutAConfiguredAddressEvenWithItsLogging) {
  SnifferLogging on;
  ShmemPlugin plugin(shmemProperty());
  ASSERT_NE(nullptr, plugin.p);
  EXPECT_EQ(nullptr, plugin.shmem()->_snifferTransport);
}

// The counterpart of the test above: address set, log level missing. Together they show that
// neither condition is enough by itself.
TEST(ShmemSniffer, OffWithoutItsLoggingEvenWithAnAddress) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ZOVA_Transport_Address_setIpv4(&p.snifferAddress, 0x7F000001u);
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  EXPECT_EQ(nullptr, plugin.shmem()->_snifferTransport);
}

TEST(ShmemSniffer, AnAddressOffThisHostIsRefused) {
  SnifferLogging on;
  for (const char *text : {"10.1.2.3", "192.168.7.7"}) {
    ZOVA_Transport_Shmem_Property p = shmemProperty();
    p.snifferAddress = address(text);
    TransportLogCapture log;
    // Set after the capture starts and before the plugin is created, because the address is judged
    // during creation. A refused address costs only the copy: the shared-memory transport itself
    // must still come up.
    ZOVA_TransportLog_setBitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR | ZOVA_TRANSPORT_SHMEM_SNIFFER_LEVEL_BIT);
    ShmemPlugin plugin(p);
    ASSERT_NE(nullptr, plugin.p) << text;
    EXPECT_EQ(nullptr, plugin.shmem()->_snifferTransport) << text;
    EXPECT_TRUE(log.contains("neither an IPv4 multicast nor an IPv4 loopback address")) << text;
  }
}

TEST(ShmemSniffer, CopiesEverySentMessageToALoopbackDestination) {
  SnifferLogging on;
  CopyReceiver copies;
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ZOVA_Transport_Address_setIpv4(&p.snifferAddress, 0x7F000001u);
  p.snifferPort = static_cast<uint32_t>(copies.port);
  ShmemPorts ports(p, {131});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ASSERT_NE(nullptr, plugin.shmem()->_snifferTransport);
  ShmemReceiver rx(plugin.p, 131);
  ShmemSender tx(plugin.p, 131);
  ASSERT_EQ(1, tx.send("copied message 1"));
  EXPECT_EQ("copied message 1", rx.receive());
  EXPECT_EQ("copied message 1", copies.next());
  // Drops the copy's level while the copy transport stays in place, so the choice is made per
  // send. The next datagram read below is message 2, which proves that the one in between was not
  // copied.
  ZOVA_TransportLog_setBitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR);
  ASSERT_EQ(1, tx.send("not copied"));
  ZOVA_TransportLog_setBitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR | ZOVA_TRANSPORT_SHMEM_SNIFFER_LEVEL_BIT);
  ASSERT_EQ(1, tx.send("copied message 2"));
  EXPECT_EQ("copied message 2", copies.next()) << "the copy follows the logging from send to send";
}

// Whatever interfaces the host has, the multicast copy leaves only through loopback, with a TTL
// of 0: on a host with a multicast network interface too (made up, so this runs everywhere and
// sends nothing).
TEST(ShmemSniffer, MulticastCopiesUseOnlyLoopbackWithTtlZeroBesideANetworkInterface) {
  // Must come before the plugin, which takes its interface list at creation. It offers one
  // loopback interface and one multicast-capable network interface, of which the copy may keep
  // just the first.
  FakeInterfaces fake;
  fake.add("lo", 1, IFF_UP | IFF_LOOPBACK | IFF_RUNNING, {"127.0.0.1"}, ARPHRD_LOOPBACK);
  fake.add("eth7", 2, IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING, {"192.0.2.7"});
  SnifferLogging on;
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  p.snifferAddress = address("239.255.1.2");
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ASSERT_NE(nullptr, plugin.shmem()->_snifferTransport);
  auto *udp = reinterpret_cast<ZOVA_Transport_UDP *>(plugin.shmem()->_snifferTransport);
  EXPECT_EQ(0, udp->_property.multicast_ttl);
  ASSERT_EQ(1, udp->_interfaceCount) << "the network interface is left out";
  EXPECT_NE(0u, udp->_interfaceArray[0].flags & ZOVA_TRANSPORT_IP_FLAG_LOOPBACK);
  ASSERT_NE(nullptr, plugin.shmem()->_snifferSendResource);
  // The copy is sent at priority 0, through the transport's sockets of its interfaces.
  int sockets = 0;
  // Slots holding -1 have no socket and are skipped. If the array is null the loop does not run,
  // and the count of 1 expected below fails.
  for (int i = 0; udp->_multisocket != nullptr && i < udp->_multisocketCapacity; ++i) {
    const int s = udp->_multisocket[i];
    if (s == -1) continue;
    ++sockets;
    in_addr via{};
    socklen_t l = sizeof via;
    ASSERT_EQ(0, getsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &via, &l));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), via.s_addr);
    // Starts at 9 so that the 0 checked below must come from the system. The length is set again
    // before the call because getsockopt overwrites it.
    unsigned char ttl = 9;
    l = sizeof ttl;
    ASSERT_EQ(0, getsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, &l));
    EXPECT_EQ(0, ttl);
  }
  EXPECT_EQ(1, sockets) << "one multicast socket, on loopback";
}

TEST(ShmemSniffer, MulticastCopiesStayOnLoopback) {
  if (!loopbackMulticastAvailable()) GTEST_SKIP() << "no multicast on the loopback interface here";
  SnifferLogging on;
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(0xEFFF0102u);
  bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t l = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &l);
  ip_mreq m{};
  m.imr_multiaddr.s_addr = htonl(0xEFFF0102u);
  m.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m));
  timeval tv{2, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

  ZOVA_Transport_Shmem_Property p = shmemProperty();
  p.snifferAddress = address("239.255.1.2");
  p.snifferPort = ntohs(a.sin_port);
  ShmemPorts ports(p, {132});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.shmem()->_snifferTransport);
  auto *udp = reinterpret_cast<ZOVA_Transport_UDP *>(plugin.shmem()->_snifferTransport);
  for (int i = 0; i < udp->_interfaceCount; ++i) {
    EXPECT_NE(0u, udp->_interfaceArray[i].flags & ZOVA_TRANSPORT_IP_FLAG_LOOPBACK) << "loopback interfaces only";
  }
  EXPECT_EQ(0, udp->_property.multicast_ttl);
  ShmemReceiver rx(plugin.p, 132);
  ShmemSender tx(plugin.p, 132);
  ASSERT_EQ(1, tx.send("to the group"));
  char b[64];
  ssize_t n = recv(s, b, sizeof b, 0);
  // Closed before the checks, so a failed length check does not leave the socket open. The 12
  // bytes expected are the length of the text sent, with nothing added by the copy.
  close(s);
  ASSERT_EQ(12, n);
  EXPECT_EQ("to the group", std::string(b, 12));
}

}  // namespace
