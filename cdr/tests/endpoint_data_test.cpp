// The default endpoint and participant data of type plug-ins: sample and key pools, writer buffer
// pools with thresholds and caps, key hashes; and the carving of element arrays from a block.
#include "cdr/endpoint_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cdr/md5.h"
#include "cdr/nonprimitive_collection.h"
#include "cdr/tests/cdr_test_util.h"
#include "containers/buffer_manager.h"
#include "containers/buffer_pool.h"
#include "platform/heap.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Builds the property list that the creation functions take from pairs of names and values. The
// list points into the entries and these into the strings, so the object must outlive each info
// that received its list; a copied object's list would still point at the first one's entries.
struct Attributes {
  explicit Attributes(Pairs pairs) : pairs_(std::move(pairs)) {
    // Walks the member, not the parameter, which has been moved from. The strings must not change
    // after this, since the entries keep their raw character pointers.
    for (auto &p : pairs_) entries_.push_back({p.first.c_str(), p.second.c_str(), nullptr});
    list.length = static_cast<int32_t>(entries_.size());
    // Without properties the list has length 0 and a null array.
    list.array = entries_.empty() ? nullptr : entries_.data();
  }
  PRESTypePluginAttributeList list{};

 private:
  Pairs pairs_;
  std::vector<PRESTypePluginAttribute> entries_;
};

// A sample type: a 4-byte key and a size that the test sets.
struct Sample {
  uint32_t key;
  // Includes the 4-byte encapsulation header; the size function subtracts it when asked for the
  // size without.
  uint32_t serializedSize;
  // The key tests use the first keyLength bytes, at most 30 of them.
  unsigned char keyBytes[40];
  uint32_t keyLength;
};
// Samples created and not yet destroyed. Tests compare it with a value taken earlier rather than
// with 0.
int g_live = 0;
void *createSample() {
  Sample *s = nullptr;
  QEXOsapiHeap_allocateStructure(&s, "struct Sample");
  ++g_live;
  return s;
}
void destroySample(void *s) {
  --g_live;
  QEXOsapiHeap_freeStructure(s);
}

// The type's maximum size without the encapsulation header, so the pool functions see 204 by
// default. A test that changes it puts it back for the ones after it.
uint32_t g_maxSize = 200;
uint32_t maxSize(void *, int includeEncapsulation, QEXEncapsulationId, uint32_t) {
  return g_maxSize + (includeEncapsulation ? 4 : 0);
}
// A serializedSize of 108 is reported as 108 with the header and 104 without.
uint32_t sampleSize(void *, int includeEncapsulation, QEXEncapsulationId, uint32_t, const void *sample) {
  return static_cast<const Sample *>(sample)->serializedSize - (includeEncapsulation ? 0 : 4);
}

// Starts from the library's defaults, so tests set just the fields they are about. The list is
// copied as a length and a pointer, and the entries still belong to the caller.
PRESTypePluginEndpointInfo writerInfo(const PRESTypePluginAttributeList &properties) {
  PRESTypePluginEndpointInfo info;
  PRESTypePluginEndpointInfo_initialize(&info);
  info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_WRITER;
  info.properties = properties;
  return info;
}

// The endpoint data of a writer with the given properties, or null when creation fails.
struct Writer {
  // Creation takes two steps, first the endpoint data with its sample functions and then the
  // writer's buffer pool. With a count of 0 no encapsulation is listed, and the tests then use the
  // little-endian CDR id.
  explicit Writer(Pairs pairs, int32_t encapsulationCount = 0) : attributes(std::move(pairs)) {
    info = writerInfo(attributes.list);
    for (int32_t i = 0; i < encapsulationCount; ++i) {
      // The ids are simply 0, 1, 2 and so on, so with eight entries 7 is the last known id and 9
      // an unknown one.
      encapsulations[i].encapsulationId = static_cast<QEXEncapsulationId>(i);
    }
    info.encapsulationCount = encapsulationCount;
    info.encapsulations = encapsulationCount ? encapsulations : nullptr;
    epd = static_cast<PRESTypePluginDefaultEndpointData *>(PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
        nullptr, &info, &createSample, &destroySample, nullptr, nullptr));
    if (epd != nullptr &&
        !PRESTypePluginDefaultEndpointData_createWriterPool(epd, &info, &maxSize, epd, &sampleSize, nullptr)) {
      // The endpoint data exists even though its pool failed, so it is deleted here. Clearing the
      // pointer lets a test see either failure as a null epd.
      PRESTypePluginDefaultEndpointData_delete(epd);
      epd = nullptr;
    }
  }
  // Runs for writers whose creation failed too, and epd is null then.
  ~Writer() { PRESTypePluginDefaultEndpointData_delete(epd); }
  Attributes attributes;
  // Nine entries, so that a test can go one past the eight that creation accepts.
  PRESTypePluginEncapsulationInfo encapsulations[9] = {};
  PRESTypePluginEndpointInfo info;
  PRESTypePluginDefaultEndpointData *epd = nullptr;
};

TEST(CdrWriterPool, WithoutPropertiesEveryBufferComesFromThePool) {
  Writer w(Pairs{});
  ASSERT_NE(nullptr, w.epd);
  // A threshold of -1 means no size limit on pool buffers.
  EXPECT_EQ(-1, PRESTypePluginDefaultEndpointData_getBufferPoolThreshold(w.epd, ENCAPSULATION_ID_CDR_LE));
  Sample big{};
  big.serializedSize = 5000;  // larger than the maximum: still a pool buffer
  REDABuffer b{0, nullptr};
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getBuffer(w.epd, &b, ENCAPSULATION_ID_CDR_LE, &big));
  ASSERT_NE(nullptr, b.pointer);
  // The length is that of the pool's buffers, 200 + 4 = 204, whatever the sample asks for.
  EXPECT_EQ(static_cast<int32_t>(g_maxSize + 4), b.length);
  int32_t header;
  // Four bytes in front of the returned pointer hold a mark: -1 for a pool buffer, or the
  // allocated size for one from the heap. The other pool tests use it to tell where a buffer came
  // from.
  memcpy(&header, b.pointer - 4, 4);
  EXPECT_EQ(-1, header);
  PRESTypePluginDefaultEndpointData_returnBuffer(w.epd, &b, ENCAPSULATION_ID_CDR_LE);
  // Returning a buffer also clears the caller's pointer to it.
  EXPECT_EQ(nullptr, b.pointer);
}

// The pool of serialized-sample buffers: a writer's initial samples come as it writes (none before
// its first sample, then the buffers that fit in a page, at least one), and the pool still grows to
// its maximum; an initial count the application gives by property is made at once.
TEST(CdrWriterPool, TheInitialSamplesComeOnDemandAndAnInitialBufferCountGivenIsMadeAtOnce) {
  const uint32_t savedMax = g_maxSize;
  g_maxSize = 30000;
  // Rows without the property expect 0 buffers although the info asks for 16 initial samples. Rows
  // with it expect exactly the number given, also when it is smaller, as with 3 of 40.
  const struct {
    const char *initialBuffers;  // the property's value, or null for none
    int32_t maxSamples;
    int32_t made;  // buffers made with the pool
  } cases[] = {{nullptr, -1, 0}, {nullptr, 40, 0}, {"16", -1, 16}, {"3", 40, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.initialBuffers != nullptr ? c.initialBuffers : "no property");
    Pairs pairs;
    if (c.initialBuffers != nullptr) {
      pairs.push_back({"dds.data_writer.history.memory_manager.fast_pool.pool_initial_buffers", c.initialBuffers});
    }
    Attributes attributes(pairs);
    PRESTypePluginEndpointInfo info = writerInfo(attributes.list);
    info.initialSamples = 16;
    info.maxSamples = c.maxSamples;
    auto *epd = static_cast<PRESTypePluginDefaultEndpointData *>(PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
        nullptr, &info, &createSample, &destroySample, nullptr, nullptr));
    ASSERT_NE(nullptr, epd);
    ASSERT_TRUE(PRESTypePluginDefaultEndpointData_createWriterPool(epd, &info, &maxSize, epd, &sampleSize, nullptr));
    // The info lists no encapsulations, so the single pool at index 0 serves the writer.
    REDAFastBufferPool *pool = epd->_pool->bufferPool[0];
    ASSERT_NE(nullptr, pool);
    REDAFastBufferPoolInfo made{};
    // Taken before any buffer is requested, so the count covers just those made together with the
    // pool.
    REDAFastBufferPool_getInfo(pool, &made);
    EXPECT_EQ(c.made, made.bufferCount);
    EXPECT_GE(made.bufferSize, static_cast<int32_t>(g_maxSize + 4));
    // As many buffers as the writer may hold samples (or twenty without a limit) are had and given back.
    const int32_t wanted = c.maxSamples > 0 ? c.maxSamples : 20;
    Sample s{};
    s.serializedSize = 100;
    std::vector<REDABuffer> taken;
    // All buffers are held at the same time; giving each back at once would let one buffer serve
    // the whole loop.
    for (int32_t i = 0; i < wanted; ++i) {
      REDABuffer b{0, nullptr};
      ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getBuffer(epd, &b, ENCAPSULATION_ID_CDR_LE, &s)) << i;
      ASSERT_NE(nullptr, b.pointer);
      taken.push_back(b);
    }
    // Each buffer goes back before the endpoint data is deleted.
    for (REDABuffer &b : taken) PRESTypePluginDefaultEndpointData_returnBuffer(epd, &b, ENCAPSULATION_ID_CDR_LE);
    REDAFastBufferPoolInfo used{};
    REDAFastBufferPool_getInfo(pool, &used);
    // Returning buffers does not shrink the pool, so the count still shows the growth. It may
    // exceed the number wanted, as growth can come in steps.
    EXPECT_GE(used.bufferCount, wanted);
    EXPECT_EQ(0, used.buffersInUse);
    PRESTypePluginDefaultEndpointData_delete(epd);
  }
  g_maxSize = savedMax;
}

// With a threshold of 0 no sample fits the pool, so each buffer is allocated at the size the
// sample needs.
TEST(CdrWriterPool, ThresholdZeroAllocatesEveryBuffer) {
  Writer w(Pairs{{"dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size", "0"}});
  ASSERT_NE(nullptr, w.epd);
  Sample s{};
  s.serializedSize = 50;
  REDABuffer b{0, nullptr};
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getBuffer(w.epd, &b, ENCAPSULATION_ID_CDR_LE, &s));
  // 50 is rounded up to the next multiple of 4.
  EXPECT_EQ(52, b.length);
  int32_t header;
  memcpy(&header, b.pointer - 4, 4);
  // The mark holds the allocated size: 52 for the data and 4 for the mark itself.
  EXPECT_EQ(56, header);
  PRESTypePluginDefaultEndpointData_returnBuffer(w.epd, &b, ENCAPSULATION_ID_CDR_LE);
  // Without a sample the requested length sizes the buffer.
  b.length = 10;
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getBuffer(w.epd, &b, ENCAPSULATION_ID_CDR_LE, nullptr));
  EXPECT_EQ(12, b.length);
  PRESTypePluginDefaultEndpointData_returnBuffer(w.epd, &b, ENCAPSULATION_ID_CDR_LE);
}

// Puts one sample exactly at the threshold and one a byte above it to show which side the limit
// belongs to.
TEST(CdrWriterPool, ThresholdSplitsPoolAndHeapBuffers) {
  Writer w(Pairs{{"dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size", "100"}});
  ASSERT_NE(nullptr, w.epd);
  // The property gives 100 bytes without the encapsulation header and the threshold adds its 4.
  EXPECT_EQ(104, PRESTypePluginDefaultEndpointData_getBufferPoolThreshold(w.epd, ENCAPSULATION_ID_CDR_LE));
  Sample fits{};
  // Equal to the threshold, so it still comes from the pool.
  fits.serializedSize = 104;
  REDABuffer a{0, nullptr};
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getBuffer(w.epd, &a, ENCAPSULATION_ID_CDR_LE, &fits));
  EXPECT_EQ(104, a.length);
  int32_t header;
  memcpy(&header, a.pointer - 4, 4);
  EXPECT_EQ(-1, header);
  Sample larger{};
  larger.serializedSize = 105;
  REDABuffer b{0, nullptr};
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getBuffer(w.epd, &b, ENCAPSULATION_ID_CDR_LE, &larger));
  memcpy(&header, b.pointer - 4, 4);
  // 105 is rounded up to 108, and 4 bytes for the mark make 112.
  EXPECT_EQ(112, header);
  EXPECT_EQ(108, b.length);
  PRESTypePluginDefaultEndpointData_returnBuffer(w.epd, &a, ENCAPSULATION_ID_CDR_LE);
  PRESTypePluginDefaultEndpointData_returnBuffer(w.epd, &b, ENCAPSULATION_ID_CDR_LE);
}

// The cap of 210 is above the 204 bytes of a largest sample, as creation requires, but below two
// allocations of 112 bytes, so just one buffer can be out at a time.
TEST(CdrWriterPool, DynamicCapGivesAnEmptyBufferUntilMemoryIsReturned) {
  Writer w(Pairs{{"dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size", "0"},
            {"dds.data_writer.history.memory_manager.fast_pool.dynamic_memory_max_bytes", "210"}});
  ASSERT_NE(nullptr, w.epd);
  Sample s{};
  s.serializedSize = 108;  // 108 + 4 = 112 bytes allocated
  REDABuffer first{0, nullptr}, second{0, nullptr}, third{0, nullptr};
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getBuffer(w.epd, &first, ENCAPSULATION_ID_CDR_LE, &s));
  ASSERT_NE(nullptr, first.pointer);
  // Reaching the cap is not an error: the call succeeds with a null pointer and length 0. A caller
  // has to look at the pointer as well as the result.
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getBuffer(w.epd, &second, ENCAPSULATION_ID_CDR_LE, &s));
  EXPECT_EQ(nullptr, second.pointer);
  EXPECT_EQ(0, second.length);
  // Gives the 112 bytes back to the cap, which lets the third request through. The second has
  // nothing to return.
  PRESTypePluginDefaultEndpointData_returnBuffer(w.epd, &first, ENCAPSULATION_ID_CDR_LE);
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getBuffer(w.epd, &third, ENCAPSULATION_ID_CDR_LE, &s));
  EXPECT_NE(nullptr, third.pointer);
  PRESTypePluginDefaultEndpointData_returnBuffer(w.epd, &third, ENCAPSULATION_ID_CDR_LE);
}

TEST(CdrWriterPool, InconsistentSettingsFailCreation) {
  // Has to exist before the writers below, because the messages are logged while they are being
  // created.
  korvane::test::LogCapture log;
  // At most one buffer but two to start with: the two settings contradict each other.
  Writer counts(Pairs{{"dds.data_writer.history.memory_manager.fast_pool.pool_max_buffers", "1"},
                 {"dds.data_writer.history.memory_manager.fast_pool.pool_initial_buffers", "2"}});
  EXPECT_EQ(nullptr, counts.epd);
  EXPECT_TRUE(log.contains("cannot be smaller than initial_sample"));
  // 10 bytes could not hold even one sample of the maximum size of 204.
  Writer cap(Pairs{{"dds.data_writer.history.memory_manager.fast_pool.dynamic_memory_max_bytes", "10"}});
  EXPECT_EQ(nullptr, cap.epd);
  EXPECT_TRUE(log.contains("cannot be smaller than serializesSampleMaxSize"));
  // The value is not a number, so reading the property fails before the pool is made.
  Writer syntax(Pairs{{"dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size", "(BOGUS, 3)"}});
  EXPECT_EQ(nullptr, syntax.epd);
  // Zero initial buffers cannot be asked for by property, although a pool without the property
  // starts with none.
  Writer zeroInitial(Pairs{{"dds.data_writer.history.memory_manager.fast_pool.pool_initial_buffers", "0"}});
  EXPECT_EQ(nullptr, zeroInitial.epd);
  EXPECT_TRUE(log.contains("inconsistent value: dds.data_writer.history.memory_manager.fast_pool.pool_initial_buffers"));
}

// Eight encapsulations are the most a writer accepts. An unknown id fails a request, but a return
// under it changes nothing.
TEST(CdrWriterPool, EncapsulationCountAndUnknownIds) {
  Writer eight(Pairs{}, 8);
  ASSERT_NE(nullptr, eight.epd);
  Writer nine(Pairs{}, 9);
  EXPECT_EQ(nullptr, nine.epd);
  REDABuffer b{0, nullptr};
  EXPECT_FALSE(PRESTypePluginDefaultEndpointData_getBuffer(eight.epd, &b, 9, nullptr));
  // The same -1 that stands for a pool without a limit, so the value alone does not show that an
  // id is known.
  EXPECT_EQ(-1, PRESTypePluginDefaultEndpointData_getBufferPoolThreshold(eight.epd, 9));
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getBuffer(eight.epd, &b, 7, nullptr));
  // A second handle to the same buffer: the return under the wrong id is tried on the copy and the
  // right one is made with the original.
  REDABuffer copy = b;
  PRESTypePluginDefaultEndpointData_returnBuffer(eight.epd, &copy, 9);  // unknown id: nothing happens
  EXPECT_NE(nullptr, copy.pointer);
  PRESTypePluginDefaultEndpointData_returnBuffer(eight.epd, &b, 7);
  // Raw pool buffers for the dynamic-data type.
  REDABuffer raw{0, nullptr};
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getWriterPoolBuffer(eight.epd, &raw, 3));
  // 208 bytes, 4 more than the 204 that the ordinary request hands out for the same pool.
  EXPECT_EQ(static_cast<int32_t>(g_maxSize + 8), raw.length);
  PRESTypePluginDefaultEndpointData_returnWriterPoolBuffer(eight.epd, &raw, 3);
  EXPECT_EQ(nullptr, raw.pointer);
  EXPECT_FALSE(PRESTypePluginDefaultEndpointData_getWriterPoolBuffer(eight.epd, &raw, 11));
}

// Calls the size calculation directly, without an endpoint, and feeds it one batch setting after
// another through the same info.
TEST(CdrWriterPool, BatchDimensions) {
  PRESTypePluginEndpointInfo info;
  PRESTypePluginEndpointInfo_initialize(&info);
  info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_WRITER;
  info.batchEnabled = 1;
  info.maxSamplesPerBatch = 3;
  // No threshold, so the preallocated size follows the batch and is not cut down.
  int32_t thresholds[1] = {-1};
  int32_t preallocated[1] = {0};
  uint32_t batch[1] = {0};
  int32_t maxBuffer = 0;
  int param = 0;
  ASSERT_TRUE(PRESTypePlugin_configurePreallocatedBufferSizes(&maxBuffer, preallocated, batch, nullptr, thresholds,
                                                             nullptr, &info, &maxSize, &param, 0));
  // Three samples of 200 bytes; the encapsulation header is not counted per sample.
  EXPECT_EQ(3 * g_maxSize, batch[0]);
  // 600 bytes of batch data plus 8 make 608, and with a single entry that is also the largest
  // buffer.
  EXPECT_EQ(static_cast<int32_t>(3 * g_maxSize + 8), preallocated[0]);
  EXPECT_EQ(preallocated[0], maxBuffer);
  // Unlimited samples per batch with unlimited bytes cannot be dimensioned.
  info.maxSamplesPerBatch = -1;
  korvane::test::LogCapture log;
  // Null is accepted for the largest-buffer output when the caller does not want it.
  EXPECT_FALSE(PRESTypePlugin_configurePreallocatedBufferSizes(nullptr, preallocated, batch, nullptr, thresholds,
                                                              nullptr, &info, &maxSize, &param, 0));
  EXPECT_TRUE(log.contains("inconsistent batch dimension values"));
  info.maxBatchDataBytes = 50;  // below a sample's size, not enforced: one sample's data
  ASSERT_TRUE(PRESTypePlugin_configurePreallocatedBufferSizes(nullptr, preallocated, batch, nullptr, thresholds,
                                                             nullptr, &info, &maxSize, &param, 0));
  // 200 instead of 50, because a batch has to hold at least one whole sample.
  EXPECT_EQ(g_maxSize, batch[0]);
}

// A reader's pools hand out samples and key holders up to their limits. Past a limit the result is
// null, and deleting the endpoint data destroys what the pools made.
TEST(CdrEndpointData, ReaderSampleAndKeyPools) {
  PRESTypePluginEndpointInfo info;
  PRESTypePluginEndpointInfo_initialize(&info);
  info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
  info.initialSamples = 2;
  info.maxSamples = 3;
  info.initialInstances = 1;
  info.maxInstances = 2;
  // The baseline for the counts below, so samples from other tests do not matter.
  int before = g_live;
  // The key holders use the same create and destroy functions, so both pools move the same
  // counter.
  void *epd = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(nullptr, &info, &createSample, &destroySample,
                                                                       &createSample, &destroySample);
  ASSERT_NE(nullptr, epd);
  // Exactly two more than before, so no key holder has been made at this point.
  EXPECT_EQ(before + 2, g_live);  // the initial samples exist at once
  std::set<void *> samples;
  void *handles[4] = {};
  for (int i = 0; i < 3; ++i) {
    // The handle identifies the sample to the pool and is what the return call needs.
    void *s = PRESTypePluginDefaultEndpointData_getSample(epd, &handles[i]);
    ASSERT_NE(nullptr, s);
    samples.insert(s);
  }
  EXPECT_EQ(3u, samples.size());
  // The limit is 3. The handle is cleared along with the result.
  EXPECT_EQ(nullptr, PRESTypePluginDefaultEndpointData_getSample(epd, &handles[3]));
  EXPECT_EQ(nullptr, handles[3]);
  // The handle is enough for the return; the sample pointer may be null.
  for (int i = 0; i < 3; ++i) PRESTypePluginDefaultEndpointData_returnSample(epd, nullptr, handles[i]);

  void *k1 = nullptr, *k2 = nullptr, *k3 = nullptr;
  void *key1 = PRESTypePluginDefaultEndpointData_getKey(epd, &k1);
  void *key2 = PRESTypePluginDefaultEndpointData_getKey(epd, &k2);
  ASSERT_NE(nullptr, key1);
  ASSERT_NE(nullptr, key2);
  EXPECT_NE(key1, key2);
  korvane::test::LogCapture log;
  // Two instances are the limit, so the third key holder is refused, and unlike the pointers
  // before it this one needs no return.
  EXPECT_EQ(nullptr, PRESTypePluginDefaultEndpointData_getKey(epd, &k3));
  EXPECT_TRUE(log.contains("key == ((void *)0)"));
  PRESTypePluginDefaultEndpointData_returnKey(epd, key1, k1);
  PRESTypePluginDefaultEndpointData_returnKey(epd, key2, k2);
  PRESTypePluginDefaultEndpointData_delete(epd);
  EXPECT_EQ(before, g_live);  // deleting the pools destroyed every sample and key holder

  // This writer was made without key functions, so there is no key holder to get, and a writer has
  // no sample to hand out either.
  Writer w(Pairs{});
  void *handle = nullptr;
  EXPECT_EQ(nullptr, PRESTypePluginDefaultEndpointData_getKey(w.epd, &handle));
  EXPECT_EQ(nullptr, PRESTypePluginDefaultEndpointData_getSample(w.epd, &handle));
}

// Key serialization of the test type: keyLength bytes as an octet array.
int serializeKey(void *, const void *sample, QEXCdrStream *stream, int, QEXEncapsulationId, int, void *) {
  // Octets have neither byte order nor padding, so the stream receives the key bytes unchanged and
  // the test can work out the expected hash from keyBytes directly.
  const Sample *s = static_cast<const Sample *>(sample);
  return QEXCdrStream_serializePrimitiveArray(stream, s->keyBytes, s->keyLength, QEX_CDR_OCTET_TYPE);
}

TEST(CdrEndpointData, KeyHashCopiesShortKeysAndDigestsLongOnes) {
  // The digest is used if it is forced, if the type's maximum key is over 16 bytes, or if the key
  // at hand is longer than 16. The row {8, 0, 30} is the last case: the type promises 8 bytes and
  // the sample has 30.
  struct Case {
    uint32_t keyMaxSize;
    int force;
    uint32_t keyLength;
    bool md5;
  } cases[] = {{16, 0, 16, false}, {17, 0, 4, true}, {4, 1, 4, true}, {4, 0, 4, false}, {8, 0, 30, true}};
  for (const Case &c : cases) {
    PRESTypePluginEndpointInfo info;
    PRESTypePluginEndpointInfo_initialize(&info);
    info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_WRITER;
    info.forceMd5KeyHash = c.force;
    void *epd = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(nullptr, &info, &createSample,
                                                                         &destroySample, nullptr, nullptr);
    ASSERT_NE(nullptr, epd);
    // The stream that keys are serialized into is sized from the type's maximum, so it has to
    // exist before a hash is asked for.
    ASSERT_TRUE(PRESTypePluginDefaultEndpointData_createMD5Stream(epd, c.keyMaxSize));
    Sample s{};
    s.keyLength = c.keyLength;
    // The size function reports this for the whole sample, and it is more than the longest key of
    // 30 bytes.
    s.serializedSize = 64;
    for (uint32_t i = 0; i < c.keyLength; ++i) s.keyBytes[i] = static_cast<unsigned char>(i + 1);
    PRESTypePluginKeyHash hash{};
    ASSERT_TRUE(PRESTypePluginDefaultEndpointData_instanceToKeyHash(epd, &hash, &s, &serializeKey, &sampleSize));
    EXPECT_EQ(16u, hash.length);
    // Zeroed because a short key is copied to the front and the rest of the hash stays 0: 4 key
    // bytes are followed by 12 zeros.
    unsigned char expected[16] = {};
    if (c.md5) {
      QEXCdrMD5State state;
      QEXCdrMD5_init(&state);
      QEXCdrMD5_update(&state, s.keyBytes, static_cast<int32_t>(c.keyLength));
      QEXCdrMD5_final(&state, expected);
    } else {
      memcpy(expected, s.keyBytes, c.keyLength);
    }
    EXPECT_EQ(0, memcmp(expected, hash.value, 16)) << c.keyMaxSize << " " << c.force << " " << c.keyLength;
    PRESTypePluginDefaultEndpointData_delete(epd);
  }
}

// A type without bounds: a string key and an octet sequence, both of unlimited length, so that its
// maximum sizes are the largest buffer size.
struct Unbounded {
  std::string key;
  std::vector<unsigned char> data;
};
constexpr uint32_t kUnboundedMax = 0x7FFFFBFF;
// Reports the same value with and without the encapsulation header, so the type is at the limit
// either way.
uint32_t unboundedMaxSize(void *, int, QEXEncapsulationId, uint32_t) { return kUnboundedMax; }
uint32_t unboundedSize(void *, int includeEncapsulation, QEXEncapsulationId, uint32_t, const void *sample) {
  const auto *u = static_cast<const Unbounded *>(sample);
  // Length word, characters and terminator, rounded up to 4 so that the sequence's length word
  // follows aligned. For "k" that is 6, rounded to 8; with 100 data bytes the whole sample then
  // takes 4 + 8 + 4 + 100 = 116.
  const uint32_t key = (4 + static_cast<uint32_t>(u->key.size()) + 1 + 3) & ~3u;
  return (includeEncapsulation ? 4 : 0) + key + 4 + static_cast<uint32_t>(u->data.size());
}
int serializeUnbounded(QEXCdrStream *stream, const Unbounded &u, bool keyOnly) {
  // Stops after the string if the write failed or just the key is wanted, so one function serves
  // both the sample and the key.
  return QEXCdrStream_serializeString(stream, u.key.c_str(), kUnboundedMax) &&
         (keyOnly || QEXCdrStream_serializePrimitiveSequence(stream, u.data.data(), static_cast<uint32_t>(u.data.size()),
                                                             kUnboundedMax, QEX_CDR_OCTET_TYPE));
}
// Whether hash holds the digest of the whole key of sample, serialized big-endian (as the key hash
// is) into a stream of the given room.
void expectWholeKeyDigest(const Unbounded &sample, const PRESTypePluginKeyHash &hash, size_t room) {
  // The room has to exceed the serialized key; 3000 characters take 4 + 3001 = 3005 bytes.
  std::vector<char> keyBytes(room);
  QEXCdrStream keyStream;
  QEXCdrStream_init(&keyStream);
  QEXCdrStream_set(&keyStream, keyBytes.data(), static_cast<int32_t>(keyBytes.size()));
  QEXCdrStream_setEndian(&keyStream, QEX_CDR_BIG_ENDIAN);
  // A failure here ends this helper and not the test that called it, though the test is still
  // marked as failed.
  ASSERT_TRUE(serializeUnbounded(&keyStream, sample, true));
  unsigned char expected[16];
  QEXCdrMD5State state;
  QEXCdrMD5_init(&state);
  // Digests the bytes written so far, not the whole buffer, whose unused rest would change the
  // result.
  QEXCdrMD5_update(&state, reinterpret_cast<unsigned char *>(keyBytes.data()),
                   QEXCdrStream_getCurrentPositionOffset(&keyStream));
  QEXCdrMD5_final(&state, expected);
  EXPECT_EQ(0, memcmp(expected, hash.value, 16));
}
int serializeUnboundedKey(void *, const void *sample, QEXCdrStream *stream, int, QEXEncapsulationId, int, void *) {
  // Leaves out the octet sequence, so the data has no influence on the hash.
  return serializeUnbounded(stream, *static_cast<const Unbounded *>(sample), true);
}

// The process's resident and virtual memory in KiB.
std::pair<long, long> processMemoryKiB() {
  // Stays -1 where the file cannot be opened or has no such line; the caller checks for that
  // before it compares anything.
  long rss = -1, size = -1;
  FILE *status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return {rss, size};
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    // A line that does not start with the label leaves the variable as it was, so each line can be
    // tried against both patterns.
    std::sscanf(line, "VmRSS: %ld", &rss);
    std::sscanf(line, "VmSize: %ld", &size);
  }
  std::fclose(status);
  return {rss, size};
}

// A writer of a type without bounds and without fast-pool properties holds no buffer of the type's
// maximum size: its key-hash stream starts small and its samples get buffers of their own size.
// Attaching it takes well under 64 MiB of memory, also of address space; it serializes a sample of
// 1 MiB and hashes a key longer than its stream.
TEST(CdrEndpointData, AWriterOfATypeWithoutBoundsAttachesSmallAndServesLargeSamples) {
  // Measured before the endpoint exists, so the differences below cover the endpoint data, the
  // writer pool and the key-hash stream.
  const auto [rssBefore, sizeBefore] = processMemoryKiB();
  ASSERT_GT(rssBefore, 0);
  PRESTypePluginEndpointInfo info = writerInfo(PRESTypePluginAttributeList{});
  void *epd = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(nullptr, &info, &createSample, &destroySample,
                                                                       nullptr, nullptr);
  ASSERT_NE(nullptr, epd);
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_createWriterPool(epd, &info, &unboundedMaxSize, epd, &unboundedSize,
                                                                 nullptr));
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_createMD5StreamWithInfo(epd, &info, kUnboundedMax));
  const auto [rssAttached, sizeAttached] = processMemoryKiB();
  EXPECT_LT(rssAttached - rssBefore, 64 * 1024) << "resident KiB the endpoint took";
  // Address space counts memory that was reserved but not yet touched. A buffer of the maximum
  // size, close to 2 GiB, could stay out of the resident figure but not out of this one.
  EXPECT_LT(sizeAttached - sizeBefore, 64 * 1024) << "address space KiB the endpoint took";
  // A bounded type without properties gets -1 here. The 0 means that each buffer is allocated at
  // its sample's own size.
  EXPECT_EQ(0, PRESTypePluginDefaultEndpointData_getBufferPoolThreshold(epd, ENCAPSULATION_ID_CDR_LE));

  Unbounded sample;
  // The serialized key takes 3005 bytes, about three times the room of the key-hash stream.
  sample.key = std::string(3000, 'k');
  sample.data.resize(1 << 20);
  // A changing pattern, so that data shifted by a few bytes would not compare equal.
  for (size_t i = 0; i < sample.data.size(); ++i) sample.data[i] = static_cast<unsigned char>(i * 7);
  REDABuffer buffer{0, nullptr};
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getBuffer(epd, &buffer, ENCAPSULATION_ID_CDR_LE, &sample));
  ASSERT_NE(nullptr, buffer.pointer);
  // At least, not exactly, the sample's size, because the allocation rounds up.
  ASSERT_GE(buffer.length, static_cast<int32_t>(unboundedSize(nullptr, 1, ENCAPSULATION_ID_CDR_LE, 0, &sample)));
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer.pointer, buffer.length);
  ASSERT_TRUE(serializeUnbounded(&stream, sample, false));
  // Back to the start, so the sample can be read from the bytes just written.
  QEXCdrStream_resetPosition(&stream);
  // One more than the characters, for the terminator that the read stores.
  std::string key(sample.key.size() + 1, '\0');
  ASSERT_TRUE(QEXCdrStream_deserializeString(&stream, key.data(), kUnboundedMax));
  // Compared through the character pointer, since the string object itself is one longer than the
  // key.
  EXPECT_EQ(sample.key, key.c_str());
  std::vector<unsigned char> data(sample.data.size());
  uint32_t length = 0;
  ASSERT_TRUE(QEXCdrStream_deserializePrimitiveSequence(&stream, data.data(), &length,
                                                        static_cast<uint32_t>(data.size()), QEX_CDR_OCTET_TYPE));
  EXPECT_EQ(sample.data.size(), length);
  EXPECT_TRUE(data == sample.data);
  PRESTypePluginDefaultEndpointData_returnBuffer(epd, &buffer, ENCAPSULATION_ID_CDR_LE);

  // The key, longer than the stream, is digested whole (big-endian, as the key hash is).
  PRESTypePluginKeyHash hash{};
  // The size function is passed along because the key outgrows the stream and needs a temporary
  // buffer.
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_instanceToKeyHash(epd, &hash, &sample, &serializeUnboundedKey,
                                                                  &unboundedSize));
  expectWholeKeyDigest(sample, hash, 8192);
  PRESTypePluginDefaultEndpointData_delete(epd);
}

// A threshold or pool size set by property still holds for such a type.
TEST(CdrEndpointData, APropertyStillSizesTheBuffersOfATypeWithoutBounds) {
  // Must stay alive as long as the info is used, as the info's list points into it.
  Attributes properties(Pairs{{"dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size", "1000"}});
  PRESTypePluginEndpointInfo info = writerInfo(properties.list);
  void *epd = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(nullptr, &info, &createSample, &destroySample,
                                                                       nullptr, nullptr);
  ASSERT_NE(nullptr, epd);
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_createWriterPool(epd, &info, &unboundedMaxSize, epd, &unboundedSize,
                                                                 nullptr));
  // The property's 1000 bytes and the 4-byte encapsulation header, the same sum as for a bounded
  // type.
  EXPECT_EQ(1004, PRESTypePluginDefaultEndpointData_getBufferPoolThreshold(epd, ENCAPSULATION_ID_CDR_LE));
  Unbounded small;
  small.key = "k";
  small.data.resize(100);
  REDABuffer buffer{0, nullptr};
  ASSERT_TRUE(PRESTypePluginDefaultEndpointData_getBuffer(epd, &buffer, ENCAPSULATION_ID_CDR_LE, &small));
  int32_t header = 0;
  memcpy(&header, buffer.pointer - 4, 4);
  EXPECT_EQ(-1, header) << "a pool buffer";
  // The sample needs 116 bytes, but a pool buffer is handed out with its full length.
  EXPECT_EQ(1004, buffer.length);
  PRESTypePluginDefaultEndpointData_returnBuffer(epd, &buffer, ENCAPSULATION_ID_CDR_LE);
  PRESTypePluginDefaultEndpointData_delete(epd);
}

// The key-hash stream is never larger than a length word and 1,024 octets, whatever maximum key
// size the type gives or the pool-buffer property asks for: a key of a huge bound, or one longer
// than the stream, goes through a temporary buffer of its own size and still hashes whole.
TEST(CdrEndpointData, TheKeyHashStreamIsCappedAndLongerKeysStillHash) {
  constexpr uint32_t kHugeBoundedKey = 0x40000004;  // a length word and a 1 GiB key bound
  // Declared before the table because one row copies its list, which goes on pointing at the
  // strings held here.
  Attributes property(Pairs{{"dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size", "100000000"}});
  struct Case {
    const char *what;
    uint32_t keyMaxSize;
    PRESTypePluginAttributeList properties;
    // The smaller of the maximum key size and 1,028, except for the type without bounds, whose
    // stream has 1,024 bytes.
    int32_t streamLength;
  } cases[] = {
      {"huge bounded key", kHugeBoundedKey, PRESTypePluginAttributeList{}, 1028},
      {"pool-buffer property", 2000, property.list, 1028},
      {"unbounded key", kUnboundedMax, PRESTypePluginAttributeList{}, 1024},
      {"key of 1,024 octets", 1028, PRESTypePluginAttributeList{}, 1028},
      {"small key", 20, PRESTypePluginAttributeList{}, 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PRESTypePluginEndpointInfo info = writerInfo(c.properties);
    void *epd = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(nullptr, &info, &createSample,
                                                                         &destroySample, nullptr, nullptr);
    ASSERT_NE(nullptr, epd);
    ASSERT_TRUE(PRESTypePluginDefaultEndpointData_createMD5StreamWithInfo(epd, &info, c.keyMaxSize));
    auto *data = static_cast<PRESTypePluginDefaultEndpointData *>(epd);
    EXPECT_EQ(c.streamLength, QEXCdrStream_getBufferLength(&data->_md5Stream));
    // The cap applies to the stream alone; the type's own maximum is kept unchanged.
    EXPECT_EQ(c.keyMaxSize, data->_serializedKeyMaxSize);

    Unbounded sample;
    // The key takes 4 + 2001 = 2005 bytes, more than any stream in the table, so each row goes
    // through the temporary buffer.
    sample.key = std::string(2000, 'q');
    PRESTypePluginKeyHash hash{};
    ASSERT_TRUE(PRESTypePluginDefaultEndpointData_instanceToKeyHash(epd, &hash, &sample, &serializeUnboundedKey,
                                                                    &unboundedSize));
    expectWholeKeyDigest(sample, hash, 4096);
    EXPECT_EQ(16u, hash.length);
    PRESTypePluginDefaultEndpointData_delete(epd);
  }
}

// The participant data is built from properties at creation: one set that selects the ODBC
// history, an empty set that shows the defaults, and one with a bad value that makes creation
// fail.
TEST(CdrParticipantData, PropertiesAndAssignability) {
  Attributes odbc(Pairs{{"dds.data_writer.history.plugin_name", "dds.data_writer.history.odbc_plugin.builtin"},
                   {"dds.data_writer.history.odbc_plugin.builtin.sample_cache_init_size", "-5"}});
  PRESTypePluginParticipantInfo info{};
  info.properties = odbc.list;
  auto *pd = static_cast<PRESTypePluginDefaultParticipantData *>(PRESTypePluginDefaultParticipantData_new(&info));
  ASSERT_NE(nullptr, pd);
  EXPECT_EQ(1, pd->_isOdbcWriterHistory);
  // The negative cache size of -5 is raised to 0 and does not fail creation.
  EXPECT_EQ(0, pd->_odbcSampleCacheInitSize);
  PRESTypePluginDefaultParticipantData_delete(pd);

  Attributes none(Pairs{});
  info.properties = none.list;
  pd = static_cast<PRESTypePluginDefaultParticipantData *>(PRESTypePluginDefaultParticipantData_new(&info));
  ASSERT_NE(nullptr, pd);
  EXPECT_EQ(0, pd->_isOdbcWriterHistory);
  // The cache size used when the property is absent.
  EXPECT_EQ(32, pd->_odbcSampleCacheInitSize);
  PRESTypePluginDefaultParticipantData_delete(pd);

  korvane::test::LogCapture log;
  // The value is not a boolean; unlike the negative number above, it makes the creation fail.
  Attributes bad(Pairs{{"dds.sample_assignability.accept_unknown_enum_value", "sometimes"}});
  info.properties = bad.list;
  EXPECT_EQ(nullptr, PRESTypePluginDefaultParticipantData_new(&info));
  EXPECT_TRUE(log.contains("!init sample assignability property"));
  // Deleting null has to return quietly, as a caller may do this after a failed creation.
  PRESTypePluginDefaultParticipantData_delete(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Element arrays carved from one block
// ---------------------------------------------------------------------------------------------
int initElement(void *, void *element, int, int, REDABufferManager *, QEXCdrStream *stream, void *) {
  // Fills the 8 bytes of one element, so the elements must lie inside the block for the test to
  // run cleanly through them.
  memset(element, 0xAB, 8);
  // Takes one octet from the stream per element, which is why the test data has three octets after
  // a count of 3.
  return QEXCdrStream_skipPrimitiveArray(stream, 1, QEX_CDR_OCTET_TYPE);
}

TEST(CdrDeserializationBuffer, CarvesElementArraysAlignedTo8) {
  // The block itself is aligned to 8, so offsets in it that are multiples of 8 are aligned
  // addresses.
  alignas(8) char block[64];
  REDABufferManager manager;
  REDABufferManager_init(&manager, block, sizeof(block));
  // Uses up three bytes first, so the next free position is misaligned and the carve has to round
  // it up.
  REDABufferManager_getBuffer(&manager, 3, 1);
  auto three = korvane::test::fromHex("03 00 00 00 01 02 03");
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, three.data(), static_cast<int32_t>(three.size()));
  void *elements = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(QEXCdrStream_initializeDesBufferPointersFromStreamInNonPrimitiveSeq(nullptr, &elements, &length,
                                                                                 &initElement, 8, &manager, &s,
                                                                                 nullptr));
  EXPECT_EQ(3u, length);
  // Offset 3 is rounded up to 8; three elements of 8 bytes then take the block up to offset 32.
  EXPECT_EQ(block + 8, elements);

  // An empty sequence carves nothing; an exhausted manager fails with the length already stored.
  auto empty = korvane::test::fromHex("00 00 00 00");
  QEXCdrStream_set(&s, empty.data(), 4);
  // The position after the first carve. The empty sequence and both failures below must leave it
  // there.
  char *before = manager._current;
  ASSERT_TRUE(QEXCdrStream_initializeDesBufferPointersFromStreamInNonPrimitiveSeq(nullptr, &elements, &length,
                                                                                 &initElement, 8, &manager, &s,
                                                                                 nullptr));
  EXPECT_EQ(nullptr, elements);
  EXPECT_EQ(0u, length);
  EXPECT_EQ(before, manager._current);
  QEXCdrStream_set(&s, three.data(), static_cast<int32_t>(three.size()));
  // Three elements of 40 bytes need 120, and the block has 32 left.
  EXPECT_FALSE(QEXCdrStream_initializeDesBufferPointersFromStreamInNonPrimitiveSeq(nullptr, &elements, &length,
                                                                                  &initElement, 40, &manager, &s,
                                                                                  nullptr));
  EXPECT_EQ(nullptr, elements);
  EXPECT_EQ(3u, length);
  // An element count whose array size wraps 32 bits carves nothing.
  auto huge = korvane::test::fromHex("00 00 00 40 01 02 03 04 05 06 07 08");
  QEXCdrStream_set(&s, huge.data(), static_cast<int32_t>(huge.size()));
  EXPECT_FALSE(QEXCdrStream_initializeDesBufferPointersFromStreamInNonPrimitiveSeq(nullptr, &elements, &length,
                                                                                  &initElement, 16, &manager, &s,
                                                                                  nullptr));
  EXPECT_EQ(before, manager._current);
}

int copyElement(void *, void *destination, REDABufferManager *, const void *source) {
  // Copies 4 bytes, the size of one source element.
  memcpy(destination, source, 4);
  return 1;
}

// Here the elements come from a sequence in memory and not from a stream, so the caller gives the
// length and each element is copied by the callback.
TEST(CdrDeserializationBuffer, FromAnExistingSequence) {
  alignas(8) char block[32];
  REDABufferManager manager;
  REDABufferManager_init(&manager, block, sizeof(block));
  uint32_t source[3] = {7, 8, 9};
  void *destination = nullptr;
  ASSERT_TRUE(QEXCdrStream_initializeDesBufferPointersFromSampleInNonPrimitiveSeq(nullptr, &destination, source, 3,
                                                                                 &copyElement, 4, &manager));
  EXPECT_EQ(9u, static_cast<uint32_t *>(destination)[2]);
  // A null source is accepted with length 0 and sets the destination to null instead of keeping
  // the earlier array.
  ASSERT_TRUE(QEXCdrStream_initializeDesBufferPointersFromSampleInNonPrimitiveSeq(nullptr, &destination, nullptr, 0,
                                                                                 &copyElement, 4, &manager));
  EXPECT_EQ(nullptr, destination);
  // The first carve used 12 bytes, and three elements of 8 bytes need 24 of the 20 that remain.
  // The source holds just 12 bytes, so this must fail before the elements are copied.
  EXPECT_FALSE(QEXCdrStream_initializeDesBufferPointersFromSampleInNonPrimitiveSeq(nullptr, &destination, source, 3,
                                                                                  &copyElement, 8, &manager));
}

// Counts callback calls, so a test can tell a refused carve from a carve whose first element was
// refused.
int g_refusedElementCalls = 0;
// Refuses at once and touches no memory, so nothing is read past the short source if it does get
// called.
int refuseElement(void *, void *, REDABufferManager *, const void *) {
  ++g_refusedElementCalls;
  return 0;
}

// The from-sample path has no count check before the carve: a length whose array size wraps 32
// bits (0x10000001 x 16 is 16 there, which the block could hold) must carve nothing.
TEST(CdrDeserializationBuffer, FromASampleWhoseArraySizeWraps32Bits) {
  alignas(8) char block[32];
  REDABufferManager manager;
  REDABufferManager_init(&manager, block, sizeof(block));
  char *before = manager._current;
  uint32_t source[4] = {};
  void *destination = nullptr;
  g_refusedElementCalls = 0;
  EXPECT_FALSE(QEXCdrStream_initializeDesBufferPointersFromSampleInNonPrimitiveSeq(
      nullptr, &destination, source, 0x10000001u, &refuseElement, 16, &manager));
  EXPECT_EQ(nullptr, destination);
  // The call would return false in both cases; a count of 0 shows that it stopped at the carve.
  EXPECT_EQ(0, g_refusedElementCalls);
  EXPECT_EQ(before, manager._current);
}

}  // namespace
