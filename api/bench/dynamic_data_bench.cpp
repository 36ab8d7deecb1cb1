// DynamicData member access and plain CDR conversion, measured against Fast DDS's DynamicData in
// the same run, on one type: struct Recipe { long id; string<64> recipe; sequence<long,1000> values; }.
// Each case does its operation alternately through both implementations' public interfaces, in
// batches, and reports the time of one operation of each (korvane_ns, fastdds_ns) and "ratio", our
// time over theirs (meant to stay at or below 1.0; nothing fails on it):
// - GetIdById, GetIdByName, SetIdById, SetIdByName: the long member by its id and by its name (Fast
//   DDS has no by-name access to a long member: its name form is get_member_id_by_name, then the id);
// - GetRecipe, SetRecipe: the string, read into storage the caller keeps (a reused std::string for
//   Fast DDS) and written;
// - GetValue500, SetValue500: element 500 of the sequence, through a view of the sequence (ours:
//   bind_complex_member; theirs: loan_value) taken and given back for each access;
// - ToCdrAndBack: a full sample (id, a 42-character recipe, 1,000 values) written as plain CDR and
//   read back into another sample, whose every member is then read (ours: to_stream and
//   from_stream on a little-endian stream; theirs: DynamicPubSubType's serialize and deserialize).
// - Recipe and LotState { @key long lotID; string<64> recipe; sequence<string<32>,16> ingredients; }
//   (lot 8, recipe "Dark", three ingredients), each alone against Fast DDS's serialize or deserialize
//   of the same sample: ToCdrBuffer and FromCdrBuffer (ours: to_cdr_buffer into a kept block,
//   from_cdr_buffer into a kept sample), PluginSerialize and PluginDeserialize (ours: the DynamicData
//   type plug-in's serialize on a writer endpoint and deserialize on a reader endpoint, as the
//   endpoints call them, with the encapsulation header).
// Built only where CMake finds Fast DDS: KORVANE_BENCH_FASTDDS.
// KORVANE_BENCH_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_plugin.h"
#include "api/tests/types/lot_state_type.h"
#include "cdr/stream.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"

#include <fastdds/rtps/common/SerializedPayload.h>
#include <fastrtps/types/DynamicData.h>
#include <fastrtps/types/DynamicDataFactory.h>
#include <fastrtps/types/DynamicPubSubType.h>
#include <fastrtps/types/DynamicType.h>
#include <fastrtps/types/DynamicTypeBuilder.h>
#include <fastrtps/types/DynamicTypeBuilderFactory.h>
#include <fastrtps/types/DynamicTypeBuilderPtr.h>
#include <fastrtps/types/TypesBase.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace fd = eprosima::fastrtps::types;

constexpr int32_t VALUES = 1000;
constexpr int32_t ELEMENT = 500;
const char RECIPE[] = "flour 500 g, water 350 g, salt 10 g, yeast";
const char OTHER_RECIPE[] = "rye 300 g, spelt 200 g, water 400 g, salt";

// Operations per measurement, so that the clock's own cost does not count.
constexpr int REPEATS = 64;

int32_t valueAt(int32_t i) { return i * 7 - 3000; }

// Our side: the same type and a sample of it with every member set.
struct Korvane {
  static constexpr DDS_Long ID = 1;
  static constexpr DDS_Long RECIPE_ID = 2;
  static constexpr DDS_Long VALUES_ID = 3;

  Korvane() {
    DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    string64 = DDS_TypeCodeFactory_create_string_tc(f, 64, &ex);
    longs = DDS_TypeCodeFactory_create_sequence_tc(f, VALUES, &DDS_g_tc_long, &ex);
    type = DDS_TypeCodeFactory_create_struct_tc(f, "Recipe", nullptr, &ex);
    ok = string64 != nullptr && longs != nullptr && type != nullptr &&
         DDS_TypeCode_add_member(type, "id", 0x7FFFFFFF, &DDS_g_tc_long, DDS_MEMBER_FLAG_REQUIRED, &ex) == 0 &&
         DDS_TypeCode_add_member(type, "recipe", 0x7FFFFFFF, string64, DDS_MEMBER_FLAG_REQUIRED, &ex) == 1 &&
         DDS_TypeCode_add_member(type, "values", 0x7FFFFFFF, longs, DDS_MEMBER_FLAG_REQUIRED, &ex) == 2;
    if (!ok) return;
    sample = DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    other = DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    std::vector<DDS_Long> values(VALUES);
    for (int32_t i = 0; i < VALUES; ++i) values[static_cast<size_t>(i)] = valueAt(i);
    ok = sample != nullptr && other != nullptr && DDS_DynamicData_set_long(sample, nullptr, ID, 42) == DDS_RETCODE_OK &&
         DDS_DynamicData_set_string(sample, nullptr, RECIPE_ID, RECIPE) == DDS_RETCODE_OK &&
         DDS_DynamicData_set_long_array(sample, nullptr, VALUES_ID, VALUES, values.data()) == DDS_RETCODE_OK;
  }
  ~Korvane() {
    DDS_DynamicData_delete(sample);
    DDS_DynamicData_delete(other);
    DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
    for (DDS_TypeCode *tc : {type, longs, string64}) {
      if (tc != nullptr) DDS_TypeCodeFactory_delete_tc(f, tc, nullptr);
    }
  }
  Korvane(const Korvane &) = delete;
  Korvane &operator=(const Korvane &) = delete;

  // Element 500 (element id 501) through a view of the sequence.
  DDS_Long getElement() {
    DDS_Long v = -1;
    if (DDS_DynamicData_bind_complex_member(sample, &view, nullptr, VALUES_ID) != DDS_RETCODE_OK) return -1;
    if (DDS_DynamicData_get_long(&view, &v, nullptr, ELEMENT + 1) != DDS_RETCODE_OK) v = -1;
    DDS_DynamicData_unbind_complex_member(sample, &view);
    return v;
  }

  bool setElement(DDS_Long value) {
    if (DDS_DynamicData_bind_complex_member(sample, &view, nullptr, VALUES_ID) != DDS_RETCODE_OK) return false;
    const bool set = DDS_DynamicData_set_long(&view, nullptr, ELEMENT + 1, value) == DDS_RETCODE_OK;
    return DDS_DynamicData_unbind_complex_member(sample, &view) == DDS_RETCODE_OK && set;
  }

  // The sample as little-endian plain CDR and back into other, every member of which is then
  // read; the count of members that read back wrong.
  int64_t roundTrip(std::vector<char> &cdr, std::vector<DDS_Long> &values) {
    QEXCdrStream out;
    QEXCdrStream_init(&out);
    QEXCdrStream_set(&out, cdr.data(), static_cast<int32_t>(cdr.size()));
    QEXCdrStream_setEncapsulationKind(&out, ENCAPSULATION_ID_CDR_LE);
    QEXCdrStream_setEndian(&out, QEX_CDR_LITTLE_ENDIAN);
    if (DDS_DynamicData_to_stream(sample, &out) != DDS_RETCODE_OK) return 1;
    bytes = QEXCdrStream_getCurrentPositionOffset(&out);
    QEXCdrStream in;
    QEXCdrStream_init(&in);
    QEXCdrStream_set(&in, cdr.data(), bytes);
    QEXCdrStream_setEncapsulationKind(&in, ENCAPSULATION_ID_CDR_LE);
    QEXCdrStream_setEndian(&in, QEX_CDR_LITTLE_ENDIAN);
    if (DDS_DynamicData_from_stream(other, &in) != DDS_RETCODE_OK) return 1;
    int64_t wrong = 0;
    DDS_Long id = 0;
    wrong += DDS_DynamicData_get_long(other, &id, nullptr, ID) != DDS_RETCODE_OK || id != 42;
    char text[65];
    char *into = text;
    DDS_UnsignedLong size = sizeof(text);
    wrong += DDS_DynamicData_get_string(other, &into, &size, nullptr, RECIPE_ID) != DDS_RETCODE_OK ||
             std::strcmp(text, RECIPE) != 0;
    DDS_UnsignedLong length = static_cast<DDS_UnsignedLong>(values.size());
    wrong += DDS_DynamicData_get_long_array(other, values.data(), &length, nullptr, VALUES_ID) != DDS_RETCODE_OK ||
             length != static_cast<DDS_UnsignedLong>(VALUES);
    for (int32_t i = 0; i < VALUES; ++i) wrong += values[static_cast<size_t>(i)] != valueAt(i);
    return wrong;
  }

  bool ok = false;
  DDS_TypeCode *string64 = nullptr;
  DDS_TypeCode *longs = nullptr;
  DDS_TypeCode *type = nullptr;
  DDS_DynamicData *sample = nullptr;
  DDS_DynamicData *other = nullptr;
  DDS_DynamicData view{nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY};
  int32_t bytes = 0;
};

// Fast DDS's side: the type, built once, and a sample of it with every member set.
struct FastDds {
  static constexpr fd::MemberId ID = 0;
  static constexpr fd::MemberId RECIPE_ID = 1;
  static constexpr fd::MemberId VALUES_ID = 2;

  FastDds() {
    fd::DynamicTypeBuilderFactory *f = fd::DynamicTypeBuilderFactory::get_instance();
    fd::DynamicTypeBuilder_ptr longType = f->create_int32_builder();
    fd::DynamicTypeBuilder_ptr stringType = f->create_string_builder(64);
    fd::DynamicTypeBuilder_ptr sequenceType = f->create_sequence_builder(longType.get(), VALUES);
    fd::DynamicTypeBuilder_ptr structType = f->create_struct_builder();
    ok = structType->add_member(ID, "id", longType.get()) == fd::ReturnCode_t::RETCODE_OK &&
         structType->add_member(RECIPE_ID, "recipe", stringType.get()) == fd::ReturnCode_t::RETCODE_OK &&
         structType->add_member(VALUES_ID, "values", sequenceType.get()) == fd::ReturnCode_t::RETCODE_OK;
    structType->set_name("Recipe");
    type = structType->build();
    ok = ok && type != nullptr;
    if (!ok) return;
    sample = fd::DynamicDataFactory::get_instance()->create_data(type);
    other = fd::DynamicDataFactory::get_instance()->create_data(type);
    ok = sample != nullptr && other != nullptr && fill(sample);
  }
  ~FastDds() {
    if (sample != nullptr) fd::DynamicDataFactory::get_instance()->delete_data(sample);
    if (other != nullptr) fd::DynamicDataFactory::get_instance()->delete_data(other);
  }
  FastDds(const FastDds &) = delete;
  FastDds &operator=(const FastDds &) = delete;

  static bool fill(fd::DynamicData *data) {
    bool filled = data->set_int32_value(42, ID) == fd::ReturnCode_t::RETCODE_OK &&
                  data->set_string_value(RECIPE, RECIPE_ID) == fd::ReturnCode_t::RETCODE_OK;
    fd::DynamicData *values = data->loan_value(VALUES_ID);
    if (values == nullptr) return false;
    for (int32_t i = 0; i < VALUES; ++i) {
      fd::MemberId at = MEMBER_ID_INVALID;
      filled = filled && values->insert_int32_value(valueAt(i), at) == fd::ReturnCode_t::RETCODE_OK;
    }
    return data->return_loaned_value(values) == fd::ReturnCode_t::RETCODE_OK && filled;
  }

  int32_t getElement(fd::DynamicData *data, fd::MemberId element) const {
    int32_t v = 0;
    fd::DynamicData *values = data->loan_value(VALUES_ID);
    if (values == nullptr) return -1;
    if (values->get_int32_value(v, element) != fd::ReturnCode_t::RETCODE_OK) v = -1;
    data->return_loaned_value(values);
    return v;
  }

  bool setElement(int32_t value) {
    fd::DynamicData *values = sample->loan_value(VALUES_ID);
    if (values == nullptr) return false;
    const bool set = values->set_int32_value(value, ELEMENT) == fd::ReturnCode_t::RETCODE_OK;
    return sample->return_loaned_value(values) == fd::ReturnCode_t::RETCODE_OK && set;
  }

  // The sample as plain CDR and back into other, every member of which is then read; the count of
  // members that read back wrong.
  int64_t roundTrip(fd::DynamicPubSubType &support, eprosima::fastrtps::rtps::SerializedPayload_t &payload,
                    std::string &text) {
    payload.length = 0;
    payload.pos = 0;
    if (!support.serialize(sample, &payload) || !support.deserialize(&payload, other)) return 1;
    int64_t wrong = 0;
    int32_t id = 0;
    wrong += other->get_int32_value(id, ID) != fd::ReturnCode_t::RETCODE_OK || id != 42;
    wrong += other->get_string_value(text, RECIPE_ID) != fd::ReturnCode_t::RETCODE_OK || text != RECIPE;
    fd::DynamicData *values = other->loan_value(VALUES_ID);
    if (values == nullptr) return wrong + 1;
    wrong += values->get_item_count() != static_cast<uint32_t>(VALUES);
    for (int32_t i = 0; i < VALUES; ++i) {
      int32_t v = 0;
      wrong +=
          values->get_int32_value(v, static_cast<fd::MemberId>(i)) != fd::ReturnCode_t::RETCODE_OK || v != valueAt(i);
    }
    other->return_loaned_value(values);
    return wrong;
  }

  bool ok = false;
  fd::DynamicType_ptr type;
  fd::DynamicData *sample = nullptr;
  fd::DynamicData *other = nullptr;
};

double since(Clock::time_point t0, Clock::time_point t1) {
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// Runs each side's operation (which returns how many values it found wrong) REPEATS times per
// iteration, ours first, and reports the time of one of each and their ratio.
template <typename OurOp, typename FastOp>
void measure(benchmark::State &state, OurOp ourOp, FastOp fastOp) {
  double korvaneNs = 0;
  double fastddsNs = 0;
  int64_t wrong = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int r = 0; r < REPEATS; ++r) {
      wrong += ourOp(r);
      benchmark::ClobberMemory();
    }
    const auto t1 = Clock::now();
    for (int r = 0; r < REPEATS; ++r) {
      wrong += fastOp(r);
      benchmark::ClobberMemory();
    }
    const auto t2 = Clock::now();
    korvaneNs += since(t0, t1);
    fastddsNs += since(t1, t2);
  }
  if (wrong != 0) state.SkipWithError("an operation failed or gave the wrong value");
  const double operations = static_cast<double>(state.iterations()) * REPEATS;
  state.counters["korvane_ns"] = korvaneNs / operations;
  state.counters["fastdds_ns"] = fastddsNs / operations;
  state.counters["ratio"] = fastddsNs > 0 ? korvaneNs / fastddsNs : 0;
}

// Both sides of a case, made for each case.
struct Sides {
  Korvane ours;
  FastDds theirs;
  bool ok(benchmark::State &state) {
    if (!ours.ok) state.SkipWithError("our sample not made");
    if (!theirs.ok) state.SkipWithError("Fast DDS sample not made");
    return ours.ok && theirs.ok;
  }
};

}  // namespace

static void BM_GetIdById(benchmark::State &state) {
  Sides s;
  if (!s.ok(state)) return;
  measure(
      state,
      [&](int) -> int64_t {
        DDS_Long v = 0;
        const bool got = DDS_DynamicData_get_long(s.ours.sample, &v, nullptr, Korvane::ID) == DDS_RETCODE_OK;
        benchmark::DoNotOptimize(v);
        return !got || v != 42;
      },
      [&](int) -> int64_t {
        int32_t v = 0;
        const bool got = s.theirs.sample->get_int32_value(v, FastDds::ID) == fd::ReturnCode_t::RETCODE_OK;
        benchmark::DoNotOptimize(v);
        return !got || v != 42;
      });
}
BENCHMARK(BM_GetIdById);

static void BM_GetIdByName(benchmark::State &state) {
  Sides s;
  if (!s.ok(state)) return;
  measure(
      state,
      [&](int) -> int64_t {
        DDS_Long v = 0;
        const bool got = DDS_DynamicData_get_long(s.ours.sample, &v, "id", 0) == DDS_RETCODE_OK;
        benchmark::DoNotOptimize(v);
        return !got || v != 42;
      },
      [&](int) -> int64_t {
        int32_t v = 0;
        const fd::MemberId id = s.theirs.sample->get_member_id_by_name("id");
        const bool got = s.theirs.sample->get_int32_value(v, id) == fd::ReturnCode_t::RETCODE_OK;
        benchmark::DoNotOptimize(v);
        return !got || v != 42;
      });
}
BENCHMARK(BM_GetIdByName);

static void BM_SetIdById(benchmark::State &state) {
  Sides s;
  if (!s.ok(state)) return;
  measure(
      state,
      [&](int r) -> int64_t {
        return DDS_DynamicData_set_long(s.ours.sample, nullptr, Korvane::ID, r) != DDS_RETCODE_OK;
      },
      [&](int r) -> int64_t {
        return s.theirs.sample->set_int32_value(r, FastDds::ID) != fd::ReturnCode_t::RETCODE_OK;
      });
}
BENCHMARK(BM_SetIdById);

static void BM_SetIdByName(benchmark::State &state) {
  Sides s;
  if (!s.ok(state)) return;
  measure(
      state, [&](int r) -> int64_t { return DDS_DynamicData_set_long(s.ours.sample, "id", 0, r) != DDS_RETCODE_OK; },
      [&](int r) -> int64_t {
        const fd::MemberId id = s.theirs.sample->get_member_id_by_name("id");
        return s.theirs.sample->set_int32_value(r, id) != fd::ReturnCode_t::RETCODE_OK;
      });
}
BENCHMARK(BM_SetIdByName);

static void BM_GetRecipe(benchmark::State &state) {
  Sides s;
  if (!s.ok(state)) return;
  std::string text;
  char storage[65];
  measure(
      state,
      [&](int) -> int64_t {
        char *into = storage;
        DDS_UnsignedLong size = sizeof(storage);
        const bool got =
            DDS_DynamicData_get_string(s.ours.sample, &into, &size, nullptr, Korvane::RECIPE_ID) == DDS_RETCODE_OK;
        benchmark::DoNotOptimize(storage);
        return !got || std::strlen(storage) != sizeof(RECIPE) - 1;
      },
      [&](int) -> int64_t {
        const bool got = s.theirs.sample->get_string_value(text, FastDds::RECIPE_ID) == fd::ReturnCode_t::RETCODE_OK;
        benchmark::DoNotOptimize(text.data());
        return !got || text.size() != sizeof(RECIPE) - 1;
      });
}
BENCHMARK(BM_GetRecipe);

static void BM_SetRecipe(benchmark::State &state) {
  Sides s;
  if (!s.ok(state)) return;
  const std::string recipes[2] = {RECIPE, OTHER_RECIPE};
  measure(
      state,
      [&](int r) -> int64_t {
        return DDS_DynamicData_set_string(s.ours.sample, nullptr, Korvane::RECIPE_ID, recipes[r & 1].c_str()) !=
               DDS_RETCODE_OK;
      },
      [&](int r) -> int64_t {
        return s.theirs.sample->set_string_value(recipes[r & 1], FastDds::RECIPE_ID) != fd::ReturnCode_t::RETCODE_OK;
      });
}
BENCHMARK(BM_SetRecipe);

static void BM_GetValue500(benchmark::State &state) {
  Sides s;
  if (!s.ok(state)) return;
  measure(
      state, [&](int) -> int64_t { return s.ours.getElement() != valueAt(ELEMENT); },
      [&](int) -> int64_t { return s.theirs.getElement(s.theirs.sample, ELEMENT) != valueAt(ELEMENT); });
}
BENCHMARK(BM_GetValue500);

static void BM_SetValue500(benchmark::State &state) {
  Sides s;
  if (!s.ok(state)) return;
  measure(
      state, [&](int r) -> int64_t { return !s.ours.setElement(r); },
      [&](int r) -> int64_t { return !s.theirs.setElement(r); });
}
BENCHMARK(BM_SetValue500);

static void BM_ToCdrAndBack(benchmark::State &state) {
  Sides s;
  if (!s.ok(state)) return;
  fd::DynamicPubSubType support(s.theirs.type);
  eprosima::fastrtps::rtps::SerializedPayload_t payload(support.getSerializedSizeProvider(s.theirs.sample)());
  std::string text;
  std::vector<char> cdr(8192);
  std::vector<DDS_Long> values(VALUES);
  measure(
      state, [&](int) -> int64_t { return s.ours.roundTrip(cdr, values); },
      [&](int) -> int64_t { return s.theirs.roundTrip(support, payload, text); });
  state.counters["korvane_bytes"] = s.ours.bytes;
  state.counters["fastdds_bytes"] = payload.length;
}
BENCHMARK(BM_ToCdrAndBack);

// ---------------------------------------------------------------------------------------------
// Whole-sample serialization: Recipe (1,000 values) and LotState.
// ---------------------------------------------------------------------------------------------
namespace {

const char *const INGREDIENTS[] = {"SUGAR", "COCOA_BUTTER", "MILK"};
constexpr int INGREDIENT_COUNT = 3;

// Our LotState sample, filled as the Fast DDS one is.
bool fillLotState(DDS_DynamicData *sample) {
  bool ok = DDS_DynamicData_set_long(sample, "lotID", 0, 8) == DDS_RETCODE_OK &&
            DDS_DynamicData_set_string(sample, "recipe", 0, "Dark") == DDS_RETCODE_OK;
  for (int i = 0; i < INGREDIENT_COUNT; ++i) {
    const std::string path = "ingredients[" + std::to_string(i) + "]";
    ok = ok && DDS_DynamicData_set_string(sample, path.c_str(), 0, INGREDIENTS[i]) == DDS_RETCODE_OK;
  }
  return ok;
}

// One type on our side: a filled sample, a sample to read into, the type plug-in's writer and
// reader endpoints, and the serialized bytes (with their header) that to_cdr_buffer gives.
struct OurWire {
  explicit OurWire(const DDS_TypeCode *type, DDS_Long keyMember) : keyId(keyMember) {
    const DDS_DynamicDataTypeProperty_t property;
    support = DDS_DynamicDataPluginSupport_new(type, &property);
    if (support == nullptr) return;
    participant = DDS_DynamicDataTypePlugin_on_participant_attached(support, &participantInfo, 1, nullptr, nullptr);
    if (participant == nullptr) return;
    for (int k = 0; k < 2; ++k) {
      PRESTypePluginEndpointInfo &info = k == 0 ? writerInfo : readerInfo;
      PRESTypePluginEndpointInfo_initialize(&info);
      info.endpointKind = k == 0 ? PRES_TYPEPLUGIN_ENDPOINT_WRITER : PRES_TYPEPLUGIN_ENDPOINT_READER;
      info.isKeyed = support->keyed ? 1 : 0;
      info.initialSamples = 1;
      info.maxSamples = 2;
      (k == 0 ? writer : reader) = DDS_DynamicDataTypePlugin_on_endpoint_attached(participant, &info, 1, nullptr);
    }
    sample = DDS_DynamicDataPluginSupport_create_data(support);
    other = DDS_DynamicDataPluginSupport_create_data(support);
    ok = writer != nullptr && reader != nullptr && sample != nullptr && other != nullptr;
  }
  ~OurWire() {
    if (sample != nullptr) DDS_DynamicDataPluginSupport_destroy_data(support, sample);
    if (other != nullptr) DDS_DynamicDataPluginSupport_destroy_data(support, other);
    if (writer != nullptr) DDS_DynamicDataTypePlugin_on_endpoint_detached(writer);
    if (reader != nullptr) DDS_DynamicDataTypePlugin_on_endpoint_detached(reader);
    if (participant != nullptr) DDS_DynamicDataTypePlugin_on_participant_detached(participant);
    if (support != nullptr) DDS_DynamicDataPluginSupport_delete(support);
  }
  OurWire(const OurWire &) = delete;
  OurWire &operator=(const OurWire &) = delete;

  // The sample's bytes, kept for the reading cases; false when they cannot be made.
  bool serializeOnce() {
    DDS_UnsignedLong size = 0;
    if (!ok || DDS_DynamicData_to_cdr_buffer(sample, nullptr, &size) != DDS_RETCODE_OK) return false;
    cdr.assign(size, 0);
    work.assign(size + 64, 0);
    DDS_UnsignedLong length = size;
    if (DDS_DynamicData_to_cdr_buffer(sample, cdr.data(), &length) != DDS_RETCODE_OK) return false;
    cdr.resize(length);
    return true;
  }

  int64_t toCdrBuffer() {
    DDS_UnsignedLong length = static_cast<DDS_UnsignedLong>(work.size());
    return DDS_DynamicData_to_cdr_buffer(sample, work.data(), &length) != DDS_RETCODE_OK || length != cdr.size();
  }
  int64_t fromCdrBuffer() {
    if (DDS_DynamicData_from_cdr_buffer(other, cdr.data(), static_cast<DDS_UnsignedLong>(cdr.size())) !=
        DDS_RETCODE_OK) {
      return 1;
    }
    return wrongKey(other);
  }
  int64_t pluginSerialize() {
    QEXCdrStream stream;
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, work.data(), static_cast<int32_t>(work.size()));
    QEXCdrStream_resetPosition(&stream);
    if (!DDS_DynamicDataTypePlugin_serialize(writer, sample, &stream, 1, ENCAPSULATION_ID_CDR_LE, 1, nullptr)) return 1;
    return QEXCdrStream_getCurrentPositionOffset(&stream) != static_cast<int32_t>(cdr.size());
  }
  int64_t pluginDeserialize() {
    QEXCdrStream stream;
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, cdr.data(), static_cast<int32_t>(cdr.size()));
    QEXCdrStream_resetPosition(&stream);
    void *target = other;
    if (!DDS_DynamicDataTypePlugin_deserialize(reader, &target, nullptr, &stream, 1, 1, nullptr)) return 1;
    return wrongKey(other);
  }
  // The first member read back (Recipe's id 42 by its id, LotState's lotID 8 by its name: its id
  // is 0, which names no member).
  int64_t wrongKey(DDS_DynamicData *data) const {
    DDS_Long v = 0;
    const DDS_ReturnCode_t rc = keyId != 0 ? DDS_DynamicData_get_long(data, &v, nullptr, keyId)
                                           : DDS_DynamicData_get_long(data, &v, "lotID", 0);
    return rc != DDS_RETCODE_OK || (v != 42 && v != 8);
  }

  bool ok = false;
  DDS_Long keyId;
  DDS_DynamicDataPluginSupport *support = nullptr;
  PRESTypePluginParticipantInfo participantInfo{};
  PRESTypePluginEndpointInfo writerInfo{};
  PRESTypePluginEndpointInfo readerInfo{};
  PRESTypePluginParticipantData participant = nullptr;
  PRESTypePluginEndpointData writer = nullptr;
  PRESTypePluginEndpointData reader = nullptr;
  DDS_DynamicData *sample = nullptr;
  DDS_DynamicData *other = nullptr;
  std::vector<char> cdr;
  std::vector<char> work;
};

// Fast DDS's LotState: the same members and bounds, the same values.
struct FastLotState {
  FastLotState() {
    fd::DynamicTypeBuilderFactory *f = fd::DynamicTypeBuilderFactory::get_instance();
    fd::DynamicTypeBuilder_ptr longType = f->create_int32_builder();
    fd::DynamicTypeBuilder_ptr recipeType = f->create_string_builder(64);
    fd::DynamicTypeBuilder_ptr ingredientType = f->create_string_builder(32);
    fd::DynamicTypeBuilder_ptr sequenceType = f->create_sequence_builder(ingredientType.get(), 16);
    fd::DynamicTypeBuilder_ptr structType = f->create_struct_builder();
    ok = structType->add_member(0, "lotID", longType.get()) == fd::ReturnCode_t::RETCODE_OK &&
         structType->add_member(1, "recipe", recipeType.get()) == fd::ReturnCode_t::RETCODE_OK &&
         structType->add_member(2, "ingredients", sequenceType.get()) == fd::ReturnCode_t::RETCODE_OK;
    structType->set_name("LotState");
    type = structType->build();
    ok = ok && type != nullptr;
    if (!ok) return;
    sample = fd::DynamicDataFactory::get_instance()->create_data(type);
    other = fd::DynamicDataFactory::get_instance()->create_data(type);
    ok = sample != nullptr && other != nullptr && sample->set_int32_value(8, 0) == fd::ReturnCode_t::RETCODE_OK &&
         sample->set_string_value("Dark", 1) == fd::ReturnCode_t::RETCODE_OK;
    if (!ok) return;
    fd::DynamicData *seq = sample->loan_value(2);
    ok = seq != nullptr;
    for (int i = 0; ok && i < INGREDIENT_COUNT; ++i) {
      fd::MemberId at = MEMBER_ID_INVALID;
      ok = seq->insert_string_value(INGREDIENTS[i], at) == fd::ReturnCode_t::RETCODE_OK;
    }
    if (seq != nullptr) ok = sample->return_loaned_value(seq) == fd::ReturnCode_t::RETCODE_OK && ok;
  }
  ~FastLotState() {
    if (sample != nullptr) fd::DynamicDataFactory::get_instance()->delete_data(sample);
    if (other != nullptr) fd::DynamicDataFactory::get_instance()->delete_data(other);
  }
  FastLotState(const FastLotState &) = delete;
  FastLotState &operator=(const FastLotState &) = delete;

  bool ok = false;
  fd::DynamicType_ptr type;
  fd::DynamicData *sample = nullptr;
  fd::DynamicData *other = nullptr;
};

enum class WireOp { TO_CDR_BUFFER, FROM_CDR_BUFFER, PLUGIN_SERIALIZE, PLUGIN_DESERIALIZE };

// Our operation against Fast DDS's serialize (for the writing operations) or deserialize (for the
// reading ones) of the same sample; the bytes each side's sample takes are reported beside.
void measureWire(benchmark::State &state, OurWire &ours, fd::DynamicType_ptr theirType, fd::DynamicData *theirSample,
                 fd::DynamicData *theirOther, WireOp op, int32_t theirKey) {
  if (!ours.serializeOnce()) {
    state.SkipWithError("our sample did not serialize");
    return;
  }
  fd::DynamicPubSubType support(theirType);
  eprosima::fastrtps::rtps::SerializedPayload_t payload(support.getSerializedSizeProvider(theirSample)());
  if (!support.serialize(theirSample, &payload)) {
    state.SkipWithError("Fast DDS sample did not serialize");
    return;
  }
  const uint32_t theirBytes = payload.length;
  const bool writing = op == WireOp::TO_CDR_BUFFER || op == WireOp::PLUGIN_SERIALIZE;
  auto theirs = [&](int) -> int64_t {
    if (writing) {
      payload.length = 0;
      payload.pos = 0;
      return !support.serialize(theirSample, &payload) || payload.length != theirBytes;
    }
    payload.pos = 0;
    if (!support.deserialize(&payload, theirOther)) return 1;
    int32_t v = 0;
    return theirOther->get_int32_value(v, 0) != fd::ReturnCode_t::RETCODE_OK || v != theirKey;
  };
  auto mine = [&](int) -> int64_t {
    switch (op) {
      case WireOp::TO_CDR_BUFFER: return ours.toCdrBuffer();
      case WireOp::FROM_CDR_BUFFER: return ours.fromCdrBuffer();
      case WireOp::PLUGIN_SERIALIZE: return ours.pluginSerialize();
      case WireOp::PLUGIN_DESERIALIZE: return ours.pluginDeserialize();
    }
    return 1;
  };
  measure(state, mine, theirs);
  state.counters["korvane_bytes"] = static_cast<double>(ours.cdr.size());
  state.counters["fastdds_bytes"] = theirBytes;
}

}  // namespace

static void BM_Recipe1000(benchmark::State &state, WireOp op) {
  Korvane ours;
  FastDds theirs;
  if (!ours.ok || !theirs.ok) {
    state.SkipWithError("a sample was not made");
    return;
  }
  OurWire wire(ours.type, Korvane::ID);
  if (!wire.ok || DDS_DynamicData_copy(wire.sample, ours.sample) != DDS_RETCODE_OK) {
    state.SkipWithError("our plug-in endpoints or sample not made");
    return;
  }
  measureWire(state, wire, theirs.type, theirs.sample, theirs.other, op, 42);
}
BENCHMARK_CAPTURE(BM_Recipe1000, ToCdrBuffer, WireOp::TO_CDR_BUFFER);
BENCHMARK_CAPTURE(BM_Recipe1000, FromCdrBuffer, WireOp::FROM_CDR_BUFFER);
BENCHMARK_CAPTURE(BM_Recipe1000, PluginSerialize, WireOp::PLUGIN_SERIALIZE);
BENCHMARK_CAPTURE(BM_Recipe1000, PluginDeserialize, WireOp::PLUGIN_DESERIALIZE);

static void BM_LotState(benchmark::State &state, WireOp op) {
  const DDS_TypeCode *type = LotState_get_typecode();
  FastLotState theirs;
  if (type == nullptr || !theirs.ok) {
    state.SkipWithError("a sample was not made");
    return;
  }
  OurWire wire(type, 0);
  if (!wire.ok || !fillLotState(wire.sample)) {
    state.SkipWithError("our plug-in endpoints or sample not made");
    return;
  }
  measureWire(state, wire, theirs.type, theirs.sample, theirs.other, op, 8);
}
BENCHMARK_CAPTURE(BM_LotState, ToCdrBuffer, WireOp::TO_CDR_BUFFER);
BENCHMARK_CAPTURE(BM_LotState, FromCdrBuffer, WireOp::FROM_CDR_BUFFER);
BENCHMARK_CAPTURE(BM_LotState, PluginSerialize, WireOp::PLUGIN_SERIALIZE);
BENCHMARK_CAPTURE(BM_LotState, PluginDeserialize, WireOp::PLUGIN_DESERIALIZE);
