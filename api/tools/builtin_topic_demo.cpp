// builtin_topic_demo: discovery data becoming an application's built-in topic samples. It
// fabricates what discovery learns of a remote participant (user data, properties, transport
// infos, a name), of a publication (partition "a,b,", a type code, one channel) and of a
// subscription (a content filter with two parameters, multicast locators); attaches a built-in
// reader endpoint of each type, whose attach makes the reader's buffer pools; fills a sample of
// the reader's own with the pooled transform and prints it; fills another with the unpooled
// transform and compares the two; turns the unpooled sample back into discovery data and lets
// discovery compare that with the original; shows that the topic transform refuses; and returns
// the pooled sample, after which every pool has all its buffers again.
#include <cstdio>
#include <string>
#include <vector>

#include "api/builtin/participant_builtin_topic.h"
#include "api/builtin/publication_builtin_topic.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "api/builtin/topic_builtin_topic.h"
#include "cdr/type_plugin.h"
#include "containers/buffer_pool.h"
#include "discovery/data/participant_data.h"
#include "discovery/data/publication_data.h"
#include "discovery/data/subscription_data.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/log.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "types/type_code.h"

namespace {

// Raised by check alone and read by main for the exit status. A printed "refused" or "different"
// does not raise it.
int g_failures = 0;

// Reports a failed step (and makes the program fail) without stopping the rest.
bool check(bool ok, const char *what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what);
    ++g_failures;
  }
  // Handing the condition back lets a caller report a failure and leave in one statement.
  return ok;
}

// The samples print through the log's print function: gathered, then shown indented.
std::string g_printed;
// The text may arrive in pieces that are not whole lines, so it is only gathered here and split
// once printing has ended. A null piece counts as empty.
int collect(const char *text) {
  g_printed += text != nullptr ? text : "";
  return 0;
}
// Runs the given printing code with the collector installed and then shows what it gathered. The
// buffer is global and is emptied first, so one sample's text does not reappear with the next.
template <typename Print>
void showPrinted(Print print) {
  g_printed.clear();
  QEXLog_setPrintFunction(&collect);
  print();
  // The collector is taken out before the lines are shown, so that later log output is not
  // gathered as well.
  QEXLog_setPrintFunction(nullptr);
  size_t start = 0;
  while (start < g_printed.size()) {
    size_t end = g_printed.find('\n', start);
    // A last line without a newline is still shown. With "a\nb" the first round prints "a" and
    // moves start to 2; the second finds no newline, takes 3 as the end and prints "b". Text that
    // ends in a newline gives no extra empty line.
    if (end == std::string::npos) end = g_printed.size();
    std::printf("  | %s\n", g_printed.substr(start, end - start).c_str());
    start = end + 1;
  }
}

// The address field has 16 bytes and an IPv4 address takes the last four, 12 to 15. The bytes
// before them stay zero from the initialiser, and the caller chooses just the final byte and the
// port.
QEXNetioLocator udpLocator(unsigned char last, uint32_t port) {
  QEXNetioLocator l{};
  l.kind = 1;  // UDPv4
  l.address.network_ordered_value[12] = 10;
  l.address.network_ordered_value[13] = 0;
  l.address.network_ordered_value[14] = 0;
  l.address.network_ordered_value[15] = last;
  l.port = port;
  return l;
}

// The sequence borrows the vector's memory, so the vector must outlive it and must not be resized
// afterwards. The values count up from first: n = 4 and first = 0x61 give 0x61, 0x62, 0x63, 0x64.
// With n = 0 the buffer is null.
void setOctets(PRESSequenceOctet *seq, std::vector<uint8_t> *store, size_t n, uint8_t first) {
  store->resize(n);
  for (size_t i = 0; i < n; ++i) (*store)[i] = static_cast<uint8_t>(first + i);
  seq->_buffer = store->empty() ? nullptr : store->data();
  seq->_length = static_cast<uint32_t>(n);
  seq->_maximum = static_cast<uint32_t>(n);
}

// Properties "<prefix><i>" = "v<i>", the strings kept in text.
template <typename PropertySeq>
void setProperties(PropertySeq *seq, std::vector<PRESProperty> *properties, std::vector<std::string> *text,
                   const char *prefix, int n) {
  text->clear();
  // The properties keep pointers into these strings. Growing the vector would move them, and a
  // short string carries its characters inside itself, so earlier pointers would dangle. Room for
  // two strings per property prevents that.
  text->reserve(2 * static_cast<size_t>(n));
  // Sized once before the loop, so the array that the sequence points to at the end no longer
  // moves.
  properties->assign(static_cast<size_t>(n), PRESProperty{});
  for (int i = 0; i < n; ++i) {
    // The name goes in before the value, so after both pushes the name is the last but one. With
    // the prefix "dds.sys_info.p", i = 0 gives "dds.sys_info.p0" = "v0".
    text->push_back(prefix + std::to_string(i));
    text->push_back("v" + std::to_string(i));
    (*properties)[static_cast<size_t>(i)].name = (*text)[text->size() - 2].data();
    (*properties)[static_cast<size_t>(i)].value = text->back().data();
    (*properties)[static_cast<size_t>(i)].propagate = 1;
  }
  seq->_buffer = properties->empty() ? nullptr : properties->data();
  seq->_length = static_cast<uint32_t>(n);
  seq->_maximum = static_cast<uint32_t>(n);
}

// An endpoint's properties: the limits that size a built-in reader's pools.
using EndpointProperties = std::vector<std::pair<std::string, std::string>>;

// A built-in reader endpoint of one type, attached through the type's plug-in record as the
// built-in subscriber attaches it: its endpoint data is the reader's pool record.
struct BuiltinReader {
  // The reader takes over the plug-in and deletes it through deletePlugin once both attachments
  // are undone.
  PRESTypePlugin *plugin;
  void (*deletePlugin)(PRESTypePlugin *);
  // Owns the characters that attributes points to, so it must stay unchanged for as long as
  // attributes is in use.
  EndpointProperties properties;
  std::vector<PRESTypePluginAttribute> attributes;
  PRESTypePluginParticipantData participant = nullptr;
  // Stays null when a step of the attach fails. The demo functions test this one pointer to see
  // whether the reader can be used.
  PRESTypePluginEndpointData endpoint = nullptr;

  BuiltinReader(PRESTypePlugin *p, void (*del)(PRESTypePlugin *), EndpointProperties props)
      : plugin(p), deletePlugin(del), properties(std::move(props)) {
    // Without a plug-in the object stays empty, and the destructor then has nothing to undo.
    if (plugin == nullptr) return;
    // Walks the member and not the constructor's parameter: the parameter has been moved from, and
    // the stored pointers must refer to strings that live as long as the reader.
    for (const auto &entry : properties) {
      attributes.push_back(PRESTypePluginAttribute{entry.first.c_str(), entry.second.c_str(), nullptr});
    }
    PRESTypePluginParticipantInfo participantInfo{};
    // The participant comes first because its data is an argument of the endpoint attach.
    participant = plugin->onParticipantAttached(nullptr, &participantInfo, 1, nullptr, nullptr);
    PRESTypePluginEndpointInfo info;
    // The defaults are filled in first; the assignments below then replace the fields this reader
    // cares about.
    PRESTypePluginEndpointInfo_initialize(&info);
    info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
    // Initial and maximum count are both 2, so the sample pool has a fixed, small size; the demo
    // takes one sample at a time.
    info.initialSamples = 2;
    info.maxSamples = 2;
    info.properties.length = static_cast<int32_t>(attributes.size());
    info.properties.array = attributes.data();
    if (participant != nullptr) endpoint = plugin->onEndpointAttached(participant, &info, 1, nullptr);
  }
  // Detaches in the reverse order of the attach, each step only if its counterpart succeeded. The
  // plug-in goes last because its functions do the detaching.
  ~BuiltinReader() {
    if (endpoint != nullptr) plugin->onEndpointDetached(endpoint);
    if (participant != nullptr) plugin->onParticipantDetached(participant);
    if (plugin != nullptr) deletePlugin(plugin);
  }
  // A copy would detach the same endpoint and delete the same plug-in a second time.
  BuiltinReader(const BuiltinReader &) = delete;
  BuiltinReader &operator=(const BuiltinReader &) = delete;
};

// A sample of the reader's own sample pool, as the reader's store takes one for received data.
struct ReaderSample {
  // A reference, so the reader must outlive the sample. The functions below declare the reader
  // first, and C++ then destroys the sample before it.
  BuiltinReader &reader;
  // Filled in when the sample is taken and needed again to return it, so the two are kept
  // together.
  void *handle = nullptr;
  void *sample = nullptr;
  explicit ReaderSample(BuiltinReader &r) : reader(r) {
    if (reader.endpoint != nullptr) sample = reader.plugin->getSampleFnc(reader.endpoint, &handle);
  }
  // Can be called more than once: the sample pointer is cleared after the return, so the
  // destructor does nothing after an explicit call. The demo calls it early to count the buffers
  // while the pools still exist.
  void giveBack() {
    if (sample != nullptr) reader.plugin->returnSampleFnc(reader.endpoint, sample, handle);
    sample = nullptr;
  }
  ~ReaderSample() { giveBack(); }
  ReaderSample(const ReaderSample &) = delete;
  ReaderSample &operator=(const ReaderSample &) = delete;
};

// Asks the pool itself for its count, so the figures shown do not depend on bookkeeping in this
// program.
int32_t buffersInUse(const REDAFastBufferPool *pool) {
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(pool, &info);
  return info.buffersInUse;
}

// The pools a reader's attach made (the null entries are pools its limits ask no buffer of).
void showPools(const std::vector<const REDAFastBufferPool *> &pools) {
  int made = 0;
  for (const REDAFastBufferPool *p : pools) made += p != nullptr ? 1 : 0;
  std::printf("pools made by the endpoint attach: %d\n", made);
}
// Adds up the buffers out on loan over all the listed pools, counting a pool that was not made as
// 0. The total should be back at 0 once the sample has been returned.
void showLent(const char *when, const std::vector<const REDAFastBufferPool *> &pools) {
  int lent = 0;
  for (const REDAFastBufferPool *p : pools) lent += p != nullptr ? buffersInUse(p) : 0;
  std::printf("%s: %d buffers lent\n", when, lent);
}

void showRoundTrip(bool samplesEqual, bool discoveryEqual) {
  std::printf("pooled and unpooled samples: %s\n", samplesEqual ? "the same" : "different");
  std::printf("reverse transform against the discovery data: %s\n", discoveryEqual ? "equal" : "different");
}

// ---------------------------------------------------------------------------------------------
// Participant
// ---------------------------------------------------------------------------------------------
void participant() {
  std::printf("== DCPSParticipant\n");
  PRESParticipantParameter parameter{};
  // The discovery data only points to the parameter, which in turn points to the vectors and
  // strings below. They are all locals of this function, so they stay valid through every
  // transform and comparison in it.
  DISCBuiltinTopicParticipantData data{};
  data.guid = MIGRtpsGuid{{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x1C1u};
  data.parameter = &parameter;
  parameter.protocolVersion = 0x0201;
  parameter.vendorId = 0x0F01;
  parameter.participantLivelinessLeaseDuration = QEXNtpTime{100, 0};
  parameter.productVersion = PRESProductVersion{6, 1, 0, 0};
  parameter.pluginPromiscuityKind = 1;
  parameter.builtinEndpointMask = 0x3F;
  parameter.domainId = 7;
  parameter.locatorReachabilityLeaseDuration = QEXNtpTime{60, 0};
  std::vector<uint8_t> userData;
  // Four bytes, within the limit of 16 given to the reader below. The two properties and two
  // transport infos likewise stay under their limits of 4.
  setOctets(&parameter.userData, &userData, 4, 0x61);
  std::vector<PRESProperty> properties;
  std::vector<std::string> propertyText;
  setProperties(&parameter.properties, &properties, &propertyText, "dds.sys_info.p", 2);
  std::vector<PRESTransportInfo> transportInfos = {PRESTransportInfo{1, 65507}, PRESTransportInfo{2, 65530}};
  parameter.transportInfo._buffer = transportInfos.data();
  parameter.transportInfo._length = parameter.transportInfo._maximum = 2;
  parameter.metatrafficUnicastLocators.count = 1;
  parameter.metatrafficUnicastLocators.locators[0] = udpLocator(2, 7410);
  parameter.metatrafficMulticastLocators.count = 1;
  parameter.metatrafficMulticastLocators.locators[0] = udpLocator(1, 7400);
  parameter.defaultUnicastLocators.count = 1;
  parameter.defaultUnicastLocators.locators[0] = udpLocator(2, 7411);
  // Kept in strings because the parameter takes pointers to writable characters.
  std::string name = "line-controller", role = "station";
  parameter.participantName.name = name.data();
  parameter.participantName.roleName = role.data();

  // The limits size the pools at the attach, so they have to be large enough for the data
  // fabricated above.
  BuiltinReader reader(DDS_ParticipantBuiltinTopicDataPlugin_new(), &DDS_ParticipantBuiltinTopicDataPlugin_delete,
                       EndpointProperties{{"DiscBuiltinUserDataMaxLength", "16"},
                                           {"DiscBuiltinPropertyListMaxLength", "4"},
                                           {"DiscBuiltinPropertyStringMaxLength", "128"},
                                           {"DiscTransportInfoListMaxLength", "4"}});
  if (!check(reader.endpoint != nullptr, "participant reader attach")) return;
  // For a built-in reader the endpoint data is the pool record, so the cast gives access to the
  // individual pools for counting.
  auto *pool = static_cast<DDS_ParticipantBuiltinTopicDataPool *>(reader.endpoint);
  const std::vector<const REDAFastBufferPool *> pools = {
      pool->userDataPool, pool->propertyPool, pool->metatrafficUnicastLocatorsPool,
      pool->metatrafficMulticastLocatorsPool, pool->defaultUnicastLocatorsPool, pool->participantNamePool,
      pool->transportInfoPool};
  showPools(pools);

  ReaderSample pooled(reader);
  if (!check(pooled.sample != nullptr, "participant reader sample")) return;
  auto *sample = static_cast<DDS_ParticipantBuiltinTopicData *>(pooled.sample);
  // Takes the variable-sized parts of the sample from the reader's pools, which is why it needs
  // the endpoint; the unpooled transform below gets no endpoint.
  const int ok = DDS_ParticipantBuiltinTopicDataTransform(sample, &data, reader.endpoint);
  std::printf("pooled transform: %s\n", ok ? "done" : "refused");
  // Counted before anything is returned, so it shows what this one sample holds.
  showLent("after the pooled transform", pools);
  showPrinted([&] { DDS_ParticipantBuiltinTopicDataPluginSupport_print_data(sample, "sample", 0); });

  DDS_ParticipantBuiltinTopicData unpooled;
  check(DDS_ParticipantBuiltinTopicData_initialize(&unpooled), "participant initialize");
  check(DDS_ParticipantBuiltinTopicDataTransform_NoPool(&unpooled, &data), "participant unpooled transform");
  // Compared while the pooled sample still holds its buffers; once it has been given back its
  // contents must not be read.
  const bool same = DDS_ParticipantBuiltinTopicData_equals(&unpooled, sample);

  DISCBuiltinTopicParticipantData back{};
  // The target needs a parameter of its own before the reverse transform can fill it, as back
  // starts out as zeros.
  check(DISCBuiltinTopicParticipantDataPluginSupport_initializeDataEx(&back, 1), "participant discovery data");
  const bool reversed = DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool(&unpooled, &back);
  check(reversed, "participant reverse transform");
  // The comparison returns 0 for equal data. It is skipped when the reverse transform failed,
  // since back would then be incomplete.
  const bool equal = reversed && DISCBuiltinTopicParticipantDataPluginSupport_compare(&data, &back) == 0;
  showRoundTrip(same, equal);
  // Undoes the two preparations in reverse: first what the reverse transform put into back, then
  // the parameter made by initializeDataEx.
  DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool_finalize(&back);
  DISCBuiltinTopicParticipantDataPluginSupport_finalizeDataEx(&back, 1);
  DDS_ParticipantBuiltinTopicDataTransform_NoPool_finalize(&unpooled);

  // Returned by hand and not left to the destructor, so that the next line can show the pools with
  // the sample gone.
  pooled.giveBack();
  showLent("after the sample went back", pools);
}

// ---------------------------------------------------------------------------------------------
// Publication
// ---------------------------------------------------------------------------------------------
void publication() {
  std::printf("== DCPSPublication\n");
  DISCBuiltinTopicPublicationData data{};
  // Here the parameter is made by the plug-in support, unlike in the participant part, so the
  // function has to finalize it at its end. Leaving at this point is fine because nothing has been
  // attached yet.
  if (!check(DISCBuiltinTopicPublicationDataPluginSupport_initializeDataEx(&data, 1), "publication discovery data")) {
    return;
  }
  // An alias for the parameter inside data, valid until data is finalized at the end of the
  // function.
  PRESPsPublicationParameter &p = *data.parameter;
  data.participantGuid = MIGRtpsGuid{{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x1C1u};
  data.guid = MIGRtpsGuid{{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x102u};
  std::snprintf(p.topic, 256, "%s", "LotState");
  std::snprintf(p.typeName, 256, "%s", "DDS::MessageIdentity");
  std::string partition = "a,b,";
  p.partitionQosPolicy.str = partition.data();
  // The length is the 4 characters of "a,b,", while the maximum of 5 also counts the terminator.
  p.partitionQosPolicy._length = static_cast<uint32_t>(partition.size());
  p.partitionQosPolicy._maximum = static_cast<uint32_t>(partition.size() + 1);
  p.unicastLocatorEmpty = 0;
  p.unicastLocator.count = 1;
  p.unicastLocator.locators[0] = udpLocator(2, 7413);
  p.protocolVersion = 0x0201;
  p.vendorId = 0x0F01;
  p.groupObjectID = 0x103;
  // A type code in its stream form, as discovery receives one.
  std::vector<char> typeCode(512, 0);
  // The clone function takes the address of a pointer to the destination, so the byte buffer is
  // presented as a type code here. The 512 passed below is the size of that buffer and also the
  // reader's type code limit.
  DDS_TypeCode *out = reinterpret_cast<DDS_TypeCode *>(typeCode.data());
  DDS_ExceptionCode_t ex = 0;
  DDS_TypeCodeFactory_clone_tc_no_mem(DDS_TypeCodeFactory_get_instance(), DDS_MessageIdentity_get_typecode(),
                                      DDS_BOOLEAN_FALSE, &out, 512, &ex);
  // The call reports through its exception argument, where 0 means that the type code was written.
  check(ex == 0, "publication type code");
  p.typeCode = reinterpret_cast<QEXCdrTypeCode *>(typeCode.data());
  // One channel: an expression with one locator.
  std::string expression = "lot<9";
  std::string filterName = "DDSSQL";
  PRESLocatorFilterProperty channel{};
  channel.locators.count = 1;
  channel.locators.locators[0] = udpLocator(100, 7500);
  channel.filterExpression._buffer = reinterpret_cast<uint8_t *>(expression.data());
  // The expression is stored as octets and its length includes the terminator: "lot<9" has 5
  // characters, so 6. The reader below allows 16.
  channel.filterExpression._length = static_cast<uint32_t>(expression.size() + 1);
  channel.filterExpression._maximum = channel.filterExpression._length;
  // The sequence points straight at the local channel, so it is cleared again before the parameter
  // is finalized.
  p.locatorFilterQosProperty._seq_buffer = &channel;
  p.locatorFilterQosProperty._seq_length = 1;
  p.locatorFilterQosProperty._seq_maximum = 1;
  p.locatorFilterQosProperty._filter_name = filterName.data();

  {
    // The reader lives in an inner block, so it and its sample are gone before the parameter is
    // cleaned up below.
    BuiltinReader reader(DDS_PublicationBuiltinTopicDataPlugin_new(), &DDS_PublicationBuiltinTopicDataPlugin_delete,
                         EndpointProperties{{"DiscBuiltinUserDataMaxLength", "8"},
                                             {"DiscBuiltinTopicGroupDataMaxLength", "8"},
                                             {"DiscBuiltinTopicDataMaxLength", "8"},
                                             {"DiscBuiltinMaxPartitions", "4"},
                                             {"DiscBuiltinPartitionMaxLength", "16"},
                                             {"DiscBuiltinTypeCodeMaxLength", "512"},
                                             {"DiscBTOMSL", "8192"},
                                             {"DiscBSTODAT", "8192"},
                                             {"DiscBTOMDL", "16384"},
                                             {"DiscBDTODAT", "16384"},
                                             {"DiscBuiltinPropertyListMaxLength", "4"},
                                             {"DiscBuiltinPropertyStringMaxLength", "128"},
                                             {"DiscBuiltinLocatorFilterSeqMaxLength", "2"},
                                             {"DiscBuiltinLocatorFilterExpMaxLength", "16"}});
    // The failures from here on are nested conditions and not early returns, so the cleanup at the
    // end of the function runs in each case.
    if (check(reader.endpoint != nullptr, "publication reader attach")) {
      auto *pool = static_cast<DDS_PublicationBuiltinTopicDataPool *>(reader.endpoint);
      const std::vector<const REDAFastBufferPool *> pools = {
          pool->userDataPool,      pool->groupDataPool,           pool->topicDataPool,
          pool->partitionStringPtrPool, pool->partitionPool,      pool->typeCodePool,
          pool->propertyPool,      pool->unicastLocatorsPool,     pool->locatorFilterPool,
          pool->locatorFilterLocatorsPool, pool->publicationNamePool};
      showPools(pools);
      ReaderSample pooled(reader);
      if (check(pooled.sample != nullptr, "publication reader sample")) {
        auto *sample = static_cast<DDS_PublicationBuiltinTopicData *>(pooled.sample);
        // The sample's type code, partition names and channel come from separate pools, each with
        // its own limit, so a single limit that is too small can be enough to make the transform
        // refuse.
        const int ok = DDS_PublicationBuiltinTopicDataTransform(sample, &data, reader.endpoint);
        std::printf("pooled transform: %s\n", ok ? "done" : "refused");
        showLent("after the pooled transform", pools);
        showPrinted([&] { DDS_PublicationBuiltinTopicDataPluginSupport_print_data(sample, "sample", 0); });

        DDS_PublicationBuiltinTopicData unpooled;
        DDS_PublicationBuiltinTopicData_initialize(&unpooled);
        check(DDS_PublicationBuiltinTopicDataTransform_NoPool(&unpooled, &data), "publication unpooled transform");
        // The two samples got their memory in different ways but come from the same discovery
        // data, so their values should match.
        const bool same = DDS_PublicationBuiltinTopicData_equals(&unpooled, sample);

        DISCBuiltinTopicPublicationData back{};
        check(DISCBuiltinTopicPublicationDataPluginSupport_initializeDataEx(&back, 1), "publication discovery data");
        const bool reversed = DDS_PublicationBuiltinTopicDataReverseTransform_NoPool(&unpooled, &back);
        check(reversed, "publication reverse transform");
        const bool equal = reversed && DISCBuiltinTopicPublicationDataPluginSupport_compare(&data, &back, 1) == 0;
        showRoundTrip(same, equal);
        DDS_PublicationBuiltinTopicDataReverseTransform_NoPool_finalize(&back);
        DISCBuiltinTopicPublicationDataPluginSupport_finalizeDataEx(&back, 1);
        // What the unpooled transform added is released first, then the sample itself.
        DDS_PublicationBuiltinTopicDataTransform_NoPool_finalize(&unpooled);
        DDS_PublicationBuiltinTopicData_finalize(&unpooled);

        pooled.giveBack();
        showLent("after the sample went back", pools);
      }
    }
  }
  // The parameter's strings are this function's, not the parameter's.
  p.partitionQosPolicy = PRESPartitionQosPolicy{};
  // The type code lies in a local vector, so the parameter must let go of it before it is
  // finalized. A new field that borrows local memory has to be cleared here as well.
  p.typeCode = nullptr;
  p.locatorFilterQosProperty._seq_buffer = nullptr;
  p.locatorFilterQosProperty._seq_length = p.locatorFilterQosProperty._seq_maximum = 0;
  p.locatorFilterQosProperty._filter_name = nullptr;
  // Releases the parameter that initializeDataEx made, so p must not be used after this call.
  DISCBuiltinTopicPublicationDataPluginSupport_finalizeDataEx(&data, 1);
}

// ---------------------------------------------------------------------------------------------
// Subscription
// ---------------------------------------------------------------------------------------------
void subscription() {
  std::printf("== DCPSSubscription\n");
  PRESPsRemoteReaderProperty property{};
  // Fills the remote reader property with its defaults first; the assignments below then change
  // just the fields that matter here.
  PRESPsRemoteReaderProperty_initialize(&property);
  PRESPsSubscriptionParameter &p = property.parameter;
  DISCBuiltinTopicSubscriptionData data{};
  data.participantGuid = MIGRtpsGuid{{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x1C1u};
  data.guid = MIGRtpsGuid{{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x104u};
  // The parameter is a part of the local property, so it needs no separate release at the end.
  data.parameter = &p;
  // The parameter only has pointers for the topic and type names, so the function supplies the
  // arrays.
  char topic[256] = "LotState";
  char typeName[256] = "LotStateType";
  p.topic = topic;
  p.typeName = typeName;
  p.unicastLocatorEmpty = 0;
  p.unicastLocator.count = 1;
  p.unicastLocator.locators[0] = udpLocator(2, 7415);
  p.multicastLocator.count = 2;
  p.multicastLocator.locators[0] = udpLocator(200, 7401);
  p.multicastLocator.locators[1] = udpLocator(201, 7401);
  p.protocolVersion = 0x0201;
  p.vendorId = 0x0F01;
  p.groupObjectID = 0x107;
  p.recvQueueSize = 1;
  p.typeConsistency.kind = 1;
  // The content filter: its four strings and two parameters, each with its terminator.
  std::string cfName = "LateLots", cfRelated = "LotState", cfClass = "DDSSQL", cfExpression = "lot > %0 AND line = %1";
  // The parameters lie one after the other, each closed by its terminator. They are joined piece
  // by piece because a string made from one literal would stop at the first zero. The result has 3
  // + 8 = 11 characters.
  std::string parameters = std::string("10") + '\0' + "'north'" + '\0';
  PRESContentFilterProperty &cf = p.contentFilterProperty;
  cf.contentFilterName = cfName.data();
  cf.relatedTopicName = cfRelated.data();
  cf.filterName = cfClass.data();
  cf.filterExpression = cfExpression.data();
  cf.parameters = parameters.data();
  // The terminators alone do not show where the list ends, so the count says how many parameters
  // to read.
  cf.parameterCount = 2;
  // The four strings have 8 + 8 + 6 + 22 = 44 characters. Their terminators add 4, and the
  // parameters, whose terminators are already included, add 11, which makes 59. The reader's limit
  // for the filter is 256.
  cf.length = static_cast<int32_t>(cfName.size() + cfRelated.size() + cfClass.size() + cfExpression.size() + 4 +
                                   parameters.size());
  cf.maximum = cf.length;

  BuiltinReader reader(DDS_SubscriptionBuiltinTopicDataPlugin_new(), &DDS_SubscriptionBuiltinTopicDataPlugin_delete,
                       EndpointProperties{{"DiscBuiltinTopicDataMaxLength", "8"},
                                           {"DiscBuiltinTopicGroupDataMaxLength", "8"},
                                           {"DiscBuiltinUserDataMaxLength", "8"},
                                           {"DiscBuiltinPartitionMaxLength", "16"},
                                           {"DiscBuiltinMaxPartitions", "4"},
                                           {"DiscBuiltinTypeCodeMaxLength", "512"},
                                           {"DiscBuiltinPropertyListMaxLength", "4"},
                                           {"DiscBuiltinPropertyStringMaxLength", "128"},
                                           {"DiscBuiltinCFTPropertyMaxLength", "256"}});
  if (!check(reader.endpoint != nullptr, "subscription reader attach")) return;
  auto *pool = static_cast<DDS_SubscriptionBuiltinTopicDataPool *>(reader.endpoint);
  // Two of these serve the content filter: one for its strings and one for the array of pointers
  // to its parameters.
  const std::vector<const REDAFastBufferPool *> pools = {
      pool->userDataPool,          pool->groupDataPool,          pool->topicDataPool,
      pool->partitionStringPtrPool, pool->partitionPool,         pool->typeCodePool,
      pool->propertyPool,          pool->unicastLocatorsPool,    pool->multicastLocatorsPool,
      pool->contentFilterTopicNamePool, pool->expressionParametersPtrPool, pool->subscriptionNamePool};
  showPools(pools);

  ReaderSample pooled(reader);
  if (!check(pooled.sample != nullptr, "subscription reader sample")) return;
  auto *sample = static_cast<DDS_SubscriptionBuiltinTopicData *>(pooled.sample);
  const int ok = DDS_SubscriptionBuiltinTopicDataTransform(sample, &data, reader.endpoint);
  std::printf("pooled transform: %s\n", ok ? "done" : "refused");
  showLent("after the pooled transform", pools);
  showPrinted([&] { DDS_SubscriptionBuiltinTopicDataPluginSupport_print_data(sample, "sample", 0); });

  DDS_SubscriptionBuiltinTopicData unpooled;
  check(DDS_SubscriptionBuiltinTopicData_initialize(&unpooled), "subscription initialize");
  check(DDS_SubscriptionBuiltinTopicDataTransform_NoPool(&unpooled, &data), "subscription unpooled transform");
  const bool same = DDS_SubscriptionBuiltinTopicData_equals(&unpooled, sample);

  PRESPsRemoteReaderProperty backProperty{};
  PRESPsRemoteReaderProperty_initialize(&backProperty);
  // The reverse transform needs somewhere to put the names, so the target gets its own arrays, as
  // large as those of the original.
  char backTopic[256] = {};
  char backType[256] = {};
  backProperty.parameter.topic = backTopic;
  backProperty.parameter.typeName = backType;
  DISCBuiltinTopicSubscriptionData back{};
  back.parameter = &backProperty.parameter;
  const bool reversed = DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool(&unpooled, &back);
  check(reversed, "subscription reverse transform");
  // Also covers the content filter and the multicast locators, which the publication does not
  // have.
  const bool equal = reversed && DISCBuiltinTopicSubscriptionDataPluginSupport_compare(&data, &back, 1) == 0;
  showRoundTrip(same, equal);
  // Releases what the reverse transform added. The parameter and the two name arrays are locals
  // and need no further call.
  DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool_finalize(&back);
  DDS_SubscriptionBuiltinTopicDataTransform_NoPool_finalize(&unpooled);

  pooled.giveBack();
  showLent("after the sample went back", pools);
}

// ---------------------------------------------------------------------------------------------
// Topic
// ---------------------------------------------------------------------------------------------
void topic() {
  std::printf("== DCPSTopic\n");
  // This reader is given a single limit, for the topic data.
  BuiltinReader reader(DDS_TopicBuiltinTopicDataPlugin_new(), &DDS_TopicBuiltinTopicDataPlugin_delete,
                       EndpointProperties{{"DiscBuiltinTopicDataMaxLength", "8"}});
  if (!check(reader.endpoint != nullptr, "topic reader attach")) return;
  // A real sample is taken even though it will not be filled, so the refusal below cannot be due
  // to a missing one.
  ReaderSample pooled(reader);
  if (!check(pooled.sample != nullptr, "topic reader sample")) return;
  // Discovery announces no topics: whatever it would hand over, the transform refuses.
  PRESParticipantParameter nothing{};
  const int ok = DDS_TopicBuiltinTopicDataTransform(pooled.sample, &nothing, reader.endpoint);
  // "refused" is the expected outcome here. The result is printed and not checked, so it does not
  // affect the exit status.
  std::printf("topic transform: %s\n", ok ? "done" : "refused");
}

}  // namespace

// The four parts share no data apart from the failure count and the print buffer; each makes its
// own reader, and one that leaves early does not stop the next.
int main() {
  participant();
  publication();
  subscription();
  topic();
  // The exit status is 1 when at least one check failed, so a script can tell without reading the
  // output.
  if (g_failures != 0) {
    std::printf("%d step(s) failed\n", g_failures);
    return 1;
  }
  return 0;
}
