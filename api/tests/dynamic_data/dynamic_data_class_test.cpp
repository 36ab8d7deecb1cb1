// The DynamicData class: its traits and layout, its construction, the forwarding members (each
// gives exactly what its operation gives on an equal sample), and copies by construction and
// assignment that outlive their source.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_class_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_string.h"

namespace {

using ddclass::expectHoldsS;
using ddclass::fillS;
using ddclass::SValues;

// The class is the function interface's record: no base, no virtual member, fields in their order.
static_assert(std::is_standard_layout_v<DDS_DynamicData>);
static_assert(!std::is_polymorphic_v<DDS_DynamicData>);
// A caller has to pass a type, even if null, and a property; there is no implicit empty sample.
static_assert(!std::is_default_constructible_v<DDS_DynamicData>);
static_assert(std::is_constructible_v<DDS_DynamicData, const DDS_TypeCode *, const DDS_DynamicDataProperty_t &>);
static_assert(std::is_copy_constructible_v<DDS_DynamicData>);
static_assert(std::is_copy_assignable_v<DDS_DynamicData>);
// Together with the class not being polymorphic, this keeps a pointer to the record equal to a
// pointer to its type field. The assertions that follow compare neighbouring fields, so swapping
// two of them in the class stops the build.
static_assert(offsetof(DDS_DynamicData, _type) == 0);
static_assert(offsetof(DDS_DynamicData, _owns_type) > offsetof(DDS_DynamicData, _type));
static_assert(offsetof(DDS_DynamicData, _is_bound) > offsetof(DDS_DynamicData, _owns_type));
static_assert(offsetof(DDS_DynamicData, _bound_member_id) > offsetof(DDS_DynamicData, _is_bound));
static_assert(offsetof(DDS_DynamicData, _bound_to) > offsetof(DDS_DynamicData, _bound_member_id));
static_assert(offsetof(DDS_DynamicData, _buffer) > offsetof(DDS_DynamicData, _bound_to));
static_assert(offsetof(DDS_DynamicData, _cache) > offsetof(DDS_DynamicData, _buffer));
static_assert(offsetof(DDS_DynamicData, _optional_tree) > offsetof(DDS_DynamicData, _cache));
static_assert(offsetof(DDS_DynamicData, _optional_node) > offsetof(DDS_DynamicData, _optional_tree));
// Nothing after the last field but padding.
static_assert(sizeof(DDS_DynamicData) ==
              offsetof(DDS_DynamicData, _optional_node) + sizeof(DDS_DynamicDataOptionalNode *));

using DynamicDataClassTest = ddtest::HeapCheckedTest;

// Covers three ways to start: no type at all, a type bound after construction, and a property that
// is refused.
TEST_F(DynamicDataClassTest, ConstructionGivesTheDefaultsThenInitializes) {
  ddtest::Types types;
  {
    // A null type is accepted: the object is valid and reports no type. The defaults are read from
    // its buffer's property, where construction has put them.
    const DDS_DynamicData untyped(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    EXPECT_TRUE(untyped.is_valid());
    EXPECT_EQ(untyped.get_type(), nullptr);
    const DDS_DynamicDataTypeProperty_t &p = untyped._buffer._property;
    EXPECT_EQ(p.data.initial_count, 0);
    EXPECT_EQ(p.data.max_count, -1);
    EXPECT_EQ(p.data.incremental_count, 1024);
    EXPECT_TRUE(p.data.reserved_flag);
    EXPECT_EQ(p.data.reserved_value, 1);
    EXPECT_FALSE(p.serialization.alignment_includes_header);
    EXPECT_EQ(p.serialization.max_size_serialized, 0xFFFFFFFFu);
    EXPECT_EQ(p.serialization.min_size_serialized, 0xFFFFFFFFu);
    EXPECT_FALSE(p.serialization.trim_to_size);
    EXPECT_FALSE(p.serialization.keep_serialized_form);
  }
  {
    // A type bound later.
    DDS_DynamicData later(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    // Binding must come before fillS, which sets members by name and needs the type to find them.
    ASSERT_EQ(later.bind_type(types.s), DDS_RETCODE_OK);
    EXPECT_EQ(later.get_type(), types.s);
    EXPECT_EQ(later.get_type_kind(), DDS_TK_STRUCT);
    fillS(later);
    expectHoldsS(later);
  }
  {
    // A refused property still gives an object, one that is not valid; its destructor finalizes it.
    korvane::test::ApiLogCapture log;
    DDS_DynamicDataProperty_t refused;
    // Only this field is changed from the property's own defaults, so the negative count is what
    // causes the refusal.
    refused.initial_count = -5;
    const DDS_DynamicData invalid(types.s, refused);
    EXPECT_FALSE(invalid.is_valid());
    // The refusal must also be logged. The capture is declared before the object, so it is still
    // in place when the object's destructor runs.
    EXPECT_FALSE(log.all().empty());
  }
}

// A forwarding member against its function: the same result, outputs and resulting sample.
struct ForwardingCase {
  // Labels the case in failure output; one case may exercise several members.
  const char *member;
  // Runs the member (viaMember true) or the function on the sample and describes what it gave.
  std::function<std::string(DDS_DynamicData &sample, bool viaMember)> run;
};

// Turns a return code into text, so that a case can join it with its outputs and a mismatch shows
// both in full.
std::string rc(DDS_ReturnCode_t r) { return "rc " + std::to_string(r); }

// Builds the string from pointer and size, because the stored bytes can contain zeros that would
// end a C string early. No storage, or a size of zero or less, gives an empty string.
std::string storedBytes(const DDS_DynamicData &sample) {
  DDS_Long size = 0;
  const char *storage = DDS_DynamicData_get_storage_buffer(&sample, &size);
  return storage == nullptr || size <= 0 ? std::string() : std::string(storage, static_cast<size_t>(size));
}

TEST_F(DynamicDataClassTest, MembersGiveExactlyWhatTheirOperationsGive) {
  // Declared before the samples and so destroyed after them, since they refer to its type codes.
  ddtest::Types types;
  DDS_DynamicData other(types.s, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  // With offset 40 the id is 47 and the name is "n40", so a copy from this sample visibly changes
  // one filled with the default values.
  fillS(other, SValues(40));
  const std::vector<ForwardingCase> cases = {
      {"get_long",
       [](DDS_DynamicData &s, bool m) {
         DDS_Long v = -1;
         const DDS_ReturnCode_t r = m ? s.get_long(&v, "id", 0) : DDS_DynamicData_get_long(&s, &v, "id", 0);
         return rc(r) + " " + std::to_string(v);
       }},
      {"get_long of no member",
       [](DDS_DynamicData &s, bool m) {
         // Starts at -1 so that the text also shows whether a failed read touched the output. The
         // case does not fix a particular return code; it requires both paths to agree.
         DDS_Long v = -1;
         const DDS_ReturnCode_t r = m ? s.get_long(&v, "nope", 0) : DDS_DynamicData_get_long(&s, &v, "nope", 0);
         return rc(r) + " " + std::to_string(v);
       }},
      {"get_short of a long member",
       [](DDS_DynamicData &s, bool m) {
         DDS_Short v = -1;
         const DDS_ReturnCode_t r = m ? s.get_short(&v, "id", 0) : DDS_DynamicData_get_short(&s, &v, "id", 0);
         return rc(r) + " " + std::to_string(v);
       }},
      {"set_long",
       [](DDS_DynamicData &s, bool m) {
         // Differs from the 7 that fillS wrote. The text holds only the return code; the write
         // itself is compared through the stored bytes after the case has run.
         return rc(m ? s.set_long("id", 0, 11) : DDS_DynamicData_set_long(&s, "id", 0, 11));
       }},
      {"set_double by path",
       [](DDS_DynamicData &s, bool m) {
         return rc(m ? s.set_double("u.d", 0, -0.25) : DDS_DynamicData_set_double(&s, "u.d", 0, -0.25));
       }},
      {"get_string",
       [](DDS_DynamicData &s, bool m) {
         // Starts null with size 0, so the string comes from the call and has to be freed here.
         // The text is put together before the free, because it copies from v.
         char *v = nullptr;
         DDS_UnsignedLong size = 0;
         const DDS_ReturnCode_t r =
             m ? s.get_string(&v, &size, "name", 0) : DDS_DynamicData_get_string(&s, &v, &size, "name", 0);
         const std::string out = rc(r) + " " + (v != nullptr ? v : "<null>") + " " + std::to_string(size);
         DDS_String_free(v);
         return out;
       }},
      {"get_long_array",
       [](DDS_DynamicData &s, bool m) {
         // Two slots more than the six elements fillS wrote. Every slot goes into the text, so a
         // path that wrote beyond the sixth element would differ from one that did not.
         DDS_Long v[8] = {};
         DDS_UnsignedLong length = 8;
         const DDS_ReturnCode_t r = m ? s.get_long_array(v, &length, "arr", 0)
                                      : DDS_DynamicData_get_long_array(&s, v, &length, "arr", 0);
         std::string out = rc(r) + " " + std::to_string(length);
         for (DDS_Long e : v) out += " " + std::to_string(e);
         return out;
       }},
      {"get_member_info",
       [](DDS_DynamicData &s, bool m) {
         DDS_DynamicDataMemberInfo info;
         const DDS_ReturnCode_t r =
             m ? s.get_member_info(&info, "pts", 0) : DDS_DynamicData_get_member_info(&s, &info, "pts", 0);
         return rc(r) + " " + std::to_string(info.member_id) + " " +
                (info.member_name != nullptr ? info.member_name : "") + " " + std::to_string(info.member_kind) +
                " " + std::to_string(info.element_count) + " " + std::to_string(info.element_kind);
       }},
      {"get_member_count",
       [](DDS_DynamicData &s, bool m) {
         return std::to_string(m ? s.get_member_count() : DDS_DynamicData_get_member_count(&s));
       }},
      {"is_member_key",
       [](DDS_DynamicData &s, bool m) {
         // The two outputs start at opposite values, so a path that left one unwritten would show
         // its starting value in the text.
         DDS_Boolean key = DDS_BOOLEAN_FALSE;
         DDS_Boolean name = DDS_BOOLEAN_TRUE;
         const DDS_ReturnCode_t r1 = m ? s.is_member_key(&key, "id", 0) : DDS_DynamicData_is_member_key(&s, &key, "id", 0);
         const DDS_ReturnCode_t r2 =
             m ? s.is_member_key(&name, "name", 0) : DDS_DynamicData_is_member_key(&s, &name, "name", 0);
         return rc(r1) + " " + std::to_string(key) + " " + rc(r2) + " " + std::to_string(name);
       }},
      {"member_exists, clear_optional_member",
       [](DDS_DynamicData &s, bool m) {
         // Existence is read on both sides of the clear, so the text records the change as well as
         // the return code.
         const bool before = m ? s.member_exists("p", 0) : DDS_DynamicData_member_exists(&s, "p", 0);
         const DDS_ReturnCode_t r =
             m ? s.clear_optional_member("p", 0) : DDS_DynamicData_clear_optional_member(&s, "p", 0);
         const bool after = m ? s.member_exists("p", 0) : DDS_DynamicData_member_exists(&s, "p", 0);
         return std::to_string(before) + " " + rc(r) + " " + std::to_string(after);
       }},
      {"get_serialized_sample_size",
       [](DDS_DynamicData &s, bool m) {
         const DDS_Long kind = DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND;
         return std::to_string(m ? s.get_serialized_sample_size(kind)
                                 : DDS_DynamicData_get_serialized_sample_size(&s, kind));
       }},
      {"get_type, get_type_kind, is_valid",
       [](DDS_DynamicData &s, bool m) {
         // The const reference makes the member calls go through the const interface.
         const DDS_DynamicData &c = s;
         const void *type = m ? static_cast<const void *>(c.get_type()) : DDS_DynamicData_get_type(&s);
         const DDS_TCKind kind = m ? c.get_type_kind() : DDS_DynamicData_get_type_kind(&s);
         const bool valid = m ? c.is_valid() : DDS_DynamicData_is_valid(&s);
         // The address can be compared as a number because both samples were constructed on the
         // same types.s.
         return std::to_string(reinterpret_cast<uintptr_t>(type)) + " " + std::to_string(kind) + " " +
                std::to_string(valid);
       }},
      {"bind_complex_member, unbind_complex_member",
       [](DDS_DynamicData &s, bool m) {
         // The view starts without a type and gets one by being bound to p. Only the bind and the
         // unbind switch between member and function; the access in between is the same on both
         // paths, so a difference comes from those two calls.
         DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
         const DDS_ReturnCode_t bound =
             m ? s.bind_complex_member(&view, "p", 0) : DDS_DynamicData_bind_complex_member(&s, &view, "p", 0);
         DDS_Long x = 0;
         (void)DDS_DynamicData_get_long(&view, &x, "x", 0);
         // Writes through the view into p of the outer sample, so the stored bytes compared after
         // the case show whether the write arrived. Reading x before it should give 3, the value
         // fillS set.
         const DDS_ReturnCode_t set = DDS_DynamicData_set_long(&view, "y", 0, 8);
         // Unbinds before the view goes out of scope and before the caller looks at the sample
         // again.
         const DDS_ReturnCode_t unbound =
             m ? s.unbind_complex_member(&view) : DDS_DynamicData_unbind_complex_member(&s, &view);
         return rc(bound) + " " + std::to_string(x) + " " + rc(set) + " " + rc(unbound);
       }},
      {"copy",
       [&other](DDS_DynamicData &s, bool m) { return rc(m ? s.copy(&other) : DDS_DynamicData_copy(&s, &other)); }},
  };
  for (const ForwardingCase &c : cases) {
    SCOPED_TRACE(c.member);
    // Fresh samples for every case, so that one which changes its sample, such as set_long or
    // clear_optional_member, cannot affect the next.
    DDS_DynamicData viaMember(types.s, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    DDS_DynamicData viaFunction(types.s, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    fillS(viaMember);
    fillS(viaFunction);
    const std::string fromFunction = c.run(viaFunction, false);
    EXPECT_EQ(c.run(viaMember, true), fromFunction);
    // Equal text is not enough for the members that write: a setter could return the same code and
    // still store something else.
    EXPECT_EQ(storedBytes(viaMember), storedBytes(viaFunction));
  }
}

// The copies by construction and by assignment are independent: they read every member after
// their source is gone (ASan), and a source that owns a clone of its type gives its copy a clone of
// its own.
TEST_F(DynamicDataClassTest, CopiesOutliveTheirSource) {
  ddtest::Types types;
  // Runs once with a source that only refers to the shared type and once with a source that owns a
  // clone, since copying treats the type differently in the two cases.
  for (const bool clone : {false, true}) {
    SCOPED_TRACE(clone ? "source owns a clone" : "source references the type");
    // Held by pointer so that the source can be destroyed in the middle of the test while its
    // copies live on.
    auto a = std::make_unique<DDS_DynamicData>(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    if (clone) {
      ddclass::ownClone(*a, types.s);
    } else {
      ASSERT_EQ(a->bind_type(types.s), DDS_RETCODE_OK);
    }
    fillS(*a);
    const DDS_TypeCode *sourceType = a->_type;

    DDS_DynamicData constructed(*a);
    // Starts with another type and a value of its own, so the assignment has to replace existing
    // state rather than fill an empty object.
    DDS_DynamicData assigned(types.point, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    ASSERT_EQ(DDS_DynamicData_set_long(&assigned, "x", 0, 1), DDS_RETCODE_OK);
    DDS_DynamicData &result = (assigned = *a);
    EXPECT_EQ(&result, &assigned);
    for (DDS_DynamicData *copy : {&constructed, &assigned}) {
      // Ownership follows the source: a copy owns its type exactly when the source did.
      EXPECT_EQ(copy->_owns_type, clone);
      if (clone) {
        EXPECT_NE(copy->_type, sourceType);
      } else {
        EXPECT_EQ(copy->_type, sourceType);
      }
      // A shared buffer would let the later change to the source show up in the copy.
      EXPECT_NE(copy->_buffer._buffer, a->_buffer._buffer);
    }
    // Changing the source after the copies leaves them as they were.
    ASSERT_EQ(a->set_long("p.x", 0, 1000), DDS_RETCODE_OK);
    // Destroys the source's buffer and, in the clone pass, its type as well. A copy that still
    // pointed at either would read freed memory in the checks below.
    a.reset();
    expectHoldsS(constructed);
    expectHoldsS(assigned);
    // They stay usable samples.
    ASSERT_EQ(assigned.set_string("name", 0, "xyz"), DDS_RETCODE_OK);
    // The default values with only the name replaced, so the check also shows that writing a
    // string left the other members as they were.
    SValues changed;
    changed.name = "xyz";
    expectHoldsS(assigned, changed);
    // Still expects the name "ab": the write to the assigned copy must not reach the constructed
    // one.
    expectHoldsS(constructed);
  }
}

}  // namespace
