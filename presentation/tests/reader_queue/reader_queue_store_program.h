// For the store's tests and its fuzz target (no test framework): what storing received data in
// an unkeyed reader queue uses, laid into a queue record as creation leaves it (entry, sample and
// signature pools, the two CDR streams, the unkeyed test type with its shared deserialization
// sample), remote writer queue records, and a virtual writer list for the duplicate checks.
#pragma once

#include <cstdint>
#include <memory>

#include "containers/buffer_pool.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/store/virtual_reader.h"
#include "presentation/store/virtual_writer.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/tests/store/virtual_writer_list_property.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"

namespace korvane::test {

class ReaderQueueStoreWorld {
 public:
  static constexpr MIGRtpsGuid kReaderGuid = {{0x0A000001u, 0x0B000002u, 0x0C000003u}, 0x00000104u};

  // Lays the store's parts into the queue record (zero filled, statistics set by the caller).
  explicit ReaderQueueStoreWorld(PRESPsReaderQueue *queue) : queue_(queue) {
    const REDAFastBufferPoolProperty growth = {{4, -1, -1}, 0, 0, 0};
    entryPool = REDAFastBufferPool_new(sizeof(PRESPsReaderQueueEntry), alignof(PRESPsReaderQueueEntry), &growth);
    samplePool = REDAFastBufferPool_new(sizeof(PRESPsReaderQueueSample), alignof(PRESPsReaderQueueSample), &growth);
    signaturePool = REDAFastBufferPool_new(sizeof(PRESSampleSignature), alignof(PRESSampleSignature), &growth);
    QEXCdrStream_init(&stream);
    QEXCdrStream_init(&infoStream);
    queue->_entryPool = entryPool;
    queue->_samplePool = samplePool;
    queue->_stream = &stream;
    queue->_batchSampleInfoStream = &infoStream;
    queue->_typePlugin = &type.plugin;
    queue->_typePluginEndpointData = type.endpointData();
    queue->_deserializationSample = type.plugin.createSampleFnc(type.endpointData());
    queue->_maxSamples = -1;
    queue->_property.guid = kReaderGuid;
    queue->_property.virtualGuid = kReaderGuid;
    queue->_property.topicName = const_cast<char *>("QueueTopic");
    queue->_property.typeName = const_cast<char *>("TestUnkeyed");
    queue->_viewState = 1;
    queue->_instanceState = 1;
  }
  ReaderQueueStoreWorld(const ReaderQueueStoreWorld &) = delete;
  ReaderQueueStoreWorld &operator=(const ReaderQueueStoreWorld &) = delete;
  ~ReaderQueueStoreWorld() {
    PRESReaderQueueVirtualWriterList_delete(virtualWriterList);
    type.plugin.destroySampleFnc(type.endpointData(), queue_->_deserializationSample);
    REDAFastBufferPool_delete(entryPool);
    REDAFastBufferPool_delete(samplePool);
    REDAFastBufferPool_delete(signaturePool);
  }

  static int32_t inUse(REDAFastBufferPool *pool) {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pool, &info);
    return info.buffersInUse;
  }

  // A remote writer queue record as matching leaves it: the writer's GUID as its virtual GUID, an
  // infinite lifespan, the service kind (1: it relays the data of other writers).
  std::unique_ptr<PRESPsReaderQueueRemoteWriterQueue> writerQueue(const MIGRtpsGuid &guid, int32_t serviceKind) {
    auto writer = std::make_unique<PRESPsReaderQueueRemoteWriterQueue>();
    writer->writerGuid = guid;
    writer->virtualGuid = guid;
    writer->lifespanQos.duration = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
    writer->serviceQos = serviceKind;
    writer->readerQueue = queue_;
    return writer;
  }

  // A virtual writer list with the reader's virtual reader (durable state off); the writer queue's
  // own virtual writer in it when one is given. False when the list cannot be made.
  bool useVirtualWriters(PRESPsReaderQueueRemoteWriterQueue *writer, int32_t acknowledgmentKind = 0) {
    const PRESReaderQueueVirtualWriterListProperty p = listProperty(acknowledgmentKind);
    virtualWriterList = PRESReaderQueueVirtualWriterList_new(&p, nullptr, nullptr);
    if (virtualWriterList == nullptr) return false;
    const PRESReaderQueueVirtualReaderProperty readerProperty = {0, 1, 0, {0, 0, 0}, 0x7FFF};
    queue_->_virtualReader = PRESReaderQueueVirtualWriterList_assertVirtualReader(
        virtualWriterList, &queue_->_property.virtualGuid, &readerProperty, nullptr);
    queue_->_virtualWriterList = virtualWriterList;
    if (queue_->_virtualReader == nullptr) return false;
    if (writer != nullptr) {
      int reason = 0;
      writer->virtualWriter = PRESReaderQueueVirtualWriterList_assertVirtualWriter(
          virtualWriterList, queue_->_virtualReader, &reason, &writer->virtualGuid, 0);
      if (writer->virtualWriter == nullptr) return false;
    }
    return true;
  }

  TestType type{TestTypeKind::Unkeyed};
  REDAFastBufferPool *entryPool = nullptr;
  REDAFastBufferPool *samplePool = nullptr;
  REDAFastBufferPool *signaturePool = nullptr;
  PRESReaderQueueVirtualWriterList *virtualWriterList = nullptr;
  QEXCdrStream stream{};
  QEXCdrStream infoStream{};

 private:
  PRESPsReaderQueue *queue_;
};

}  // namespace korvane::test
