// Repairs of the reliable writer: the announced sequence numbers of a reader's locators, GAPs to a
// reader and to a locator, and the synchronous repair of a NACKed set, captured on the wire.
#include <gtest/gtest.h>

#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

REDASequenceNumber sn(int64_t v) { return REDASequenceNumber_fromInt64(v); }

class AnnouncedSnTest : public WriterRecordFixture {
 protected:
  // A reader of writer 0x102 on the given locators (multicast ones first when mc is set).
  REDAWeakReference readerOn(const std::vector<REDAWeakReference> &locators, bool mc) {
    const MIGRtpsGuid guid{{1, 2, 3}, 0x107};
    REDAWeakReference wr = addRemoteReader(0x102, guid);
    reader(wr, [&](COMMENDSrWriterRemoteReaderRW *rr) {
      for (size_t i = 0; i < locators.size(); ++i) {
        if (mc) {
          rr->multicastLocatorWRs[rr->multicastLocatorCount++] = locators[i];
        } else {
          rr->unicastLocatorWRs[rr->unicastLocatorCount++] = locators[i];
        }
      }
    });
    return wr;
  }
  void announced(const REDAWeakReference &l, int64_t s, int64_t v) {
    locator(l, [&](COMMENDSrWriterLocatorRW *rw) {
      rw->highestSnAnnounced = sn(s);
      rw->highestVirtualSnAnnounced = sn(v);
    });
  }
  // Runs f with the writer's area, the reader's areas and a started locator cursor.
  template <typename F>
  void withReader(const REDAWeakReference &rr, F f) {
    REDACursor *w = cursorOf(service->_writerCursorPW[0]);
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(w, nullptr, &writer));
    auto *rwWriter = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(w, nullptr));
    REDACursor *r = cursorOf(service->_remoteReaderCursorPW[0]);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(r, nullptr, &rr));
    const auto *ro = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(r));
    auto *rw = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(r, nullptr));
    REDACursor *l = cursorOf(service->_locatorCursorPW[0]);
    f(rwWriter, ro, rw, l);
    REDACursor_finish(l);
    REDACursor_finishReadWriteArea(r);
    REDACursor_finish(r);
    REDACursor_finishReadWriteArea(w);
    REDACursor_finish(w);
  }
};

TEST_F(AnnouncedSnTest, HighestOverTheReadersLocatorsMulticastFirst) {
  const REDAWeakReference u1 = addLocator(0x102, 1, 0);
  const REDAWeakReference u2 = addLocator(0x102, 2, 0);
  const REDAWeakReference m1 = addLocator(0x102, 3, 1);
  announced(u1, 5, 50);
  announced(u2, 9, 40);
  announced(m1, 3, 30);
  const REDAWeakReference unicastReader = readerOn({u1, u2}, false);
  withReader(unicastReader, [&](COMMENDSrWriterRW *w, const COMMENDSrWriterRemoteReaderRO *ro,
                                COMMENDSrWriterRemoteReaderRW *rw, REDACursor *l) {
    w->parent._lastAvailableSn = sn(77);
    w->parent._lastAvailableVirtualSn = sn(78);
    REDASequenceNumber s{}, v{};
    ASSERT_EQ(1, COMMENDSrWriterService_getHighestSnAnnounced(&s, &v, 1, w, l, ro, rw));
    EXPECT_EQ(9, REDASequenceNumber_toInt64(s));
    EXPECT_EQ(50, REDASequenceNumber_toInt64(v)) << "each number is its own maximum";
    ASSERT_EQ(1, COMMENDSrWriterService_getHighestSnAnnounced(&s, nullptr, 0, w, l, ro, rw));
    EXPECT_EQ(77, REDASequenceNumber_toInt64(s)) << "untracked: the writer's last available";
    // A reader with a multicast locator counts only that one.
    rw->multicastLocatorWRs[0] = m1;
    rw->multicastLocatorCount = 1;
    ASSERT_EQ(1, COMMENDSrWriterService_getHighestSnAnnounced(&s, &v, 1, w, l, ro, rw));
    EXPECT_EQ(3, REDASequenceNumber_toInt64(s));
    EXPECT_EQ(30, REDASequenceNumber_toInt64(v));
    EXPECT_EQ(0, COMMENDSrWriterService_getHighestSnAnnounced(&s, &v, 1, nullptr, l, ro, rw));
  });
}

TEST_F(AnnouncedSnTest, GoneLocatorIsSkippedAndResetSetsAllThree) {
  const REDAWeakReference u1 = addLocator(0x102, 1, 0);
  const REDAWeakReference u2 = addLocator(0x102, 2, 0);
  announced(u1, 5, 6);
  announced(u2, 9, 10);
  const REDAWeakReference rr = readerOn({u1, u2}, false);
  removeRecord(service->_locatorCursorPW[0], u2);
  WriterLogCapture log;
  withReader(rr, [&](COMMENDSrWriterRW *w, const COMMENDSrWriterRemoteReaderRO *ro, COMMENDSrWriterRemoteReaderRW *rw,
                     REDACursor *l) {
    REDASequenceNumber s{}, v{};
    ASSERT_EQ(1, COMMENDSrWriterService_getHighestSnAnnounced(&s, &v, 1, w, l, ro, rw));
    EXPECT_EQ(5, REDASequenceNumber_toInt64(s));
    w->parent._lastAvailableSn = sn(40);
    w->parent._lastAvailableVirtualSn = sn(41);
    ASSERT_EQ(1, COMMENDSrWriterService_resetHighestSnAnnounced(w, l, ro, rw));
    EXPECT_EQ(0, COMMENDSrWriterService_resetHighestSnAnnounced(w, l, ro, nullptr));
  });
  EXPECT_TRUE(log.contains("!goto WR srw writer locator table"));
  locator(u1, [](COMMENDSrWriterLocatorRW *l) {
    EXPECT_EQ(40, REDASequenceNumber_toInt64(l->highestSnAnnounced));
    EXPECT_EQ(41, REDASequenceNumber_toInt64(l->highestVirtualSnAnnounced));
    EXPECT_EQ(40, REDASequenceNumber_toInt64(l->highestWrittenSn));
  });
}

}  // namespace
}  // namespace korvane::test
