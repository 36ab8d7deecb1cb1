// TypeObjects through the function interface: made from a type code, measured, serialized and read
// back, cloned, compared, searched for by type id and turned back into a type code.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "api/qos/content_filter_property.h"
#include "api/seq/type_object_seq.h"
#include "api/tests/api_log_capture.h"
#include "api/typecode/type_object.h"
#include "types/tests/type_code_builder.h"
#include "types/type_code.h"
#include "types/type_library.h"

namespace {

using tctest::M;
using tctest::structOf;

// Lets a unique_ptr release TypeObjects made directly by DDS_TypeObject_create_from_typecode. The
// ones a factory makes do not go through it: the tests hand those back to
// DDS_TypeObjectFactory_delete_typeobject.
struct TypeObjectDeleter {
  void operator()(DDS_TypeObject *t) const { DDS_TypeObject_delete(t); }
};
using OwnedTypeObject = std::unique_ptr<DDS_TypeObject, TypeObjectDeleter>;

// Gives each test a factory, a type code and the TypeObject made from it. The factory is a raw
// pointer paired by SetUp and TearDown, while tc_ and to_ release themselves when the fixture is
// destroyed, which comes after TearDown.
class TypeObjectInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = DDS_TypeObjectFactory_new();
    ASSERT_NE(nullptr, factory_);
    // A structure inside a module inside a module, with a nested structure of the outer module.
    QEXCdrTypeCode *inner = structOf("A::Inner", {M{"x", &QEX_CDR_DOUBLE_TYPE_CODE}});
    // inner is handed to the outer structure and not released on its own. The three members a, i
    // and s are what the lookup test later counts in the found structure.
    tc_.reset(structOf("A::B::S", {M{"a", &QEX_CDR_LONG_TYPE_CODE}, M{"i", inner}, M{"s", &QEX_CDR_SHORT_TYPE_CODE}}));
    to_.reset(DDS_TypeObject_create_from_typecode(tc_.get()));
    ASSERT_NE(nullptr, to_);
  }
  // The factory goes before to_ and tc_ do. That order suits to_ because it was created without
  // the factory; a test that makes an object through factory_ has to delete it before its body
  // ends.
  void TearDown() override { DDS_TypeObjectFactory_delete(factory_); }

  // The size argument works both ways: it goes in as the buffer's capacity and comes back as the
  // number of bytes written. The reported size is only an upper bound, so the vector is cut to the
  // written length before it is returned.
  std::vector<char> serialized(const DDS_TypeObject *t) {
    std::vector<char> bytes(DDS_TypeObject_get_serialized_size(t));
    DDS_UnsignedLong size = static_cast<DDS_UnsignedLong>(bytes.size());
    EXPECT_EQ(DDS_RETCODE_OK, DDS_TypeObject_serialize(t, bytes.data(), &size));
    bytes.resize(size);
    return bytes;
  }

  // Members are destroyed in reverse order, so to_ goes first, then the tc_ it was made from, and
  // the log capture last.
  korvane::test::ApiLogCapture log_;
  DDS_TypeObjectFactory *factory_ = nullptr;
  tctest::Owned tc_;
  OwnedTypeObject to_;
};

TEST_F(TypeObjectInterface, SerializesIntoAShortBufferNeverAndReadsBackEqual) {
  const DDS_UnsignedLong bound = DDS_TypeObject_get_serialized_size(to_.get());
  ASSERT_GT(bound, 8u);
  std::vector<char> buffer(bound);
  DDS_UnsignedLong written = bound;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TypeObject_serialize(to_.get(), buffer.data(), &written));
  EXPECT_LE(written, bound) << "the size covers what is written";
  // Drops the unused tail, so that the later comparison with the second serialization covers only
  // written bytes.
  buffer.resize(written);

  // A buffer of 1 octet, or one octet short of what is written, fails and keeps the capacity.
  for (DDS_UnsignedLong capacity : {DDS_UnsignedLong{1}, written - 1}) {
    SCOPED_TRACE(capacity);
    // Allocated at exactly the stated capacity, so there is no spare room behind it that could
    // hide a write past the end.
    std::vector<char> shortBuffer(capacity);
    DDS_UnsignedLong inOut = capacity;
    // Cleared on each pass, so that the count of 1 below belongs to this capacity alone.
    log_.clear();
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_TypeObject_serialize(to_.get(), shortBuffer.data(), &inOut));
    EXPECT_EQ(capacity, inOut);
    EXPECT_EQ(1, log_.count("DDS_TypeObject_serialize:serialization error: TypeObject\n"));
  }

  DDS_TypeObject *back =
      DDS_TypeObjectFactory_create_typeobject_from_serialize_buffer(factory_, buffer.data(), written);
  ASSERT_NE(nullptr, back);
  EXPECT_TRUE(DDS_TypeObject_equals(to_.get(), back));
  // Equality is asked in both directions, since a comparison that walks only one side's contents
  // could pass one way and fail the other.
  EXPECT_TRUE(DDS_TypeObject_equals(back, to_.get()));
  // Serialized again, it gives the same bytes: big-endian, no encapsulation, zero padding.
  EXPECT_EQ(buffer, serialized(back));

  // Its clone (a factory TypeObject) is equal to it, and either is assignable from the other.
  DDS_TypeObject *clone = DDS_TypeObjectFactory_clone_typeobject(factory_, back);
  ASSERT_NE(nullptr, clone);
  EXPECT_NE(clone, back);
  EXPECT_TRUE(DDS_TypeObject_equals(back, clone));
  EXPECT_TRUE(DDS_TypeObject_is_assignable(clone, to_.get()));
  // Both property fields are zero here; a clone has to be assignable under these settings as well
  // as in the call without a property.
  const DDS_TypeObjectAssignabilityProperty strict{0, 0};
  EXPECT_TRUE(DDS_TypeObject_is_assignable_w_property(to_.get(), clone, &strict));
  DDS_TypeObjectFactory_delete_typeobject(factory_, clone);
  DDS_TypeObjectFactory_delete_typeobject(factory_, back);

  // A truncated stream is refused.
  log_.clear();
  EXPECT_EQ(nullptr, DDS_TypeObjectFactory_create_typeobject_from_serialize_buffer(factory_, buffer.data(), 6));
  EXPECT_EQ(1, log_.count("deserialization error: TypeObject"));
}

TEST_F(TypeObjectInterface, ADifferentTypeIsNeitherEqualNorAssignable) {
  // Same qualified name as the fixture's type, but a is a double instead of a long, i and s are
  // gone, and the structure is final. Only the contents can tell the two apart.
  tctest::Owned otherTc(structOf("A::B::S", {M{"a", &QEX_CDR_DOUBLE_TYPE_CODE}}, QEX_CDR_TYPE_CODE_FINAL));
  OwnedTypeObject other(DDS_TypeObject_create_from_typecode(otherTc.get()));
  ASSERT_NE(nullptr, other);
  EXPECT_FALSE(DDS_TypeObject_equals(to_.get(), other.get()));
  EXPECT_FALSE(DDS_TypeObject_is_assignable(other.get(), to_.get()));
  EXPECT_FALSE(DDS_TypeObject_is_assignable(to_.get(), other.get()));
}

// Whether a writer's and a reader's types may match: by name alone while either TypeObject is
// missing, else by equality (coercion disallowed) or assignability (allowed).
TEST_F(TypeObjectInterface, TypeConsistencyGoesByNameWithoutATypeObjectElseByTheTypeObjects) {
  OwnedTypeObject twin(DDS_TypeObject_create_from_typecode(tc_.get()));
  ASSERT_NE(nullptr, twin);
  // Makes sure that twin is a separate object, so a positive answer below cannot come from
  // comparing pointers.
  ASSERT_NE(to_.get(), twin.get());
  tctest::Owned otherTc(structOf("A::B::S", {M{"a", &QEX_CDR_DOUBLE_TYPE_CODE}}, QEX_CDR_TYPE_CODE_FINAL));
  OwnedTypeObject other(DDS_TypeObject_create_from_typecode(otherTc.get()));
  ASSERT_NE(nullptr, other);

  DDS_TypeConsistencyEnforcementQosPolicy disallow;
  disallow.kind = DDS_DISALLOW_TYPE_COERCION;
  DDS_TypeConsistencyEnforcementQosPolicy allow;
  DDS_TypeConsistencyEnforcementQosPolicy_get_default(&allow);
  for (const DDS_TypeConsistencyEnforcementQosPolicy *p : {&disallow, &allow}) {
    SCOPED_TRACE(p->kind);
    // With one TypeObject missing the equal names decide, even though the other side describes a
    // different structure. The next two calls show the same rule refusing unequal names and
    // missing names.
    EXPECT_TRUE(DDS_TypeConsistencyEnforcementQosPolicy_is_type_consistentI(p, "S", nullptr, "S", other.get()));
    EXPECT_FALSE(DDS_TypeConsistencyEnforcementQosPolicy_is_type_consistentI(p, "S", to_.get(), "T", nullptr));
    EXPECT_FALSE(DDS_TypeConsistencyEnforcementQosPolicy_is_type_consistentI(p, "S", nullptr, nullptr, nullptr));
    EXPECT_TRUE(DDS_TypeConsistencyEnforcementQosPolicy_is_type_consistentI(p, "S", to_.get(), "T", twin.get()))
        << "two distinct but equal TypeObjects are consistent whatever the names";
    EXPECT_FALSE(DDS_TypeConsistencyEnforcementQosPolicy_is_type_consistentI(p, "S", to_.get(), "S", other.get()))
        << "the same name does not make different types consistent";
  }
  log_.clear();
  EXPECT_FALSE(DDS_TypeConsistencyEnforcementQosPolicy_is_type_consistentI(nullptr, "S", nullptr, "S", nullptr));
  EXPECT_EQ(1, log_.count("DDS_TypeConsistencyEnforcementQosPolicy_is_type_consistentI:!precondition: self == "
                          "((void *)0)"));
}

TEST_F(TypeObjectInterface, FindsTheTypeInAModuleInsideAModuleAndConvertsBack) {
  DDS_TypeObjectLibrary *library = to_->library;
  // The top level holds module A (and no structure S of its own).
  bool topModule = false;
  for (int32_t i = 0; i < QEXCdrTypeObjectTypeLibraryElementSeq_get_length(&library->element); ++i) {
    DDS_TypeLibraryElement *e = QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&library->element, i);
    topModule = topModule || e->_d == QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT;
    // Elements that carry no type, such as modules, give null and are skipped. Since no type at
    // this level has the wanted id, the search below can succeed only by descending through A and
    // B.
    if (QEXCdrTypeObjectType *t = DDS_TypeObjectLibraryElement_get_typeI(e)) {
      EXPECT_NE(0, DDS_TypeId_compareI(&t->property.type_id, &to_->the_type));
    }
  }
  EXPECT_TRUE(topModule);

  // The result points to an element and is not deleted here; the library stays with to_.
  DDS_TypeLibraryElement *found = DDS_TypeObjectLibrary_find_type(library, &to_->the_type);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT, found->_d);
  QEXCdrTypeObjectType *type = DDS_TypeObjectLibraryElement_get_typeI(found);
  ASSERT_NE(nullptr, type);
  EXPECT_EQ(0, DDS_TypeId_compareI(&type->property.type_id, &to_->the_type));
  EXPECT_EQ(3, QEXCdrTypeObjectMemberSeq_get_length(&found->_u.structure_type.member));

  // An id that matches no element at any level, so the search has to end with null.
  const DDS_TypeId missing = {22, {0}};
  EXPECT_EQ(nullptr, DDS_TypeObjectLibrary_find_type(library, &missing));

  DDS_TypeCode *back = DDS_TypeObject_convert_to_typecode(to_.get());
  ASSERT_NE(nullptr, back);
  uint8_t equal = 0;
  // Two separate results: the return value says whether the comparison could be made, and equal
  // holds its answer.
  ASSERT_TRUE(QEXCdrTypeCode_equal(back, tc_.get(), &equal));
  EXPECT_TRUE(equal);
  EXPECT_STREQ("A::B::S", QEXCdrTypeCode_get_name(back));
  // The converted type code belongs to the caller and is released with the core's destroyer,
  // unlike the TypeObjects.
  QEXCdrTypeCode_destroyTypeCode(back);
}

// A library nested module in module, as a peer may send it: the search stops at the depth bound.
class NestedLibraries {
 public:
  // Builds modules + 1 libraries of one element each. With 2 modules, elements 0 and 1 are modules
  // leading to libraries 1 and 2, and element 2 is the structure. Both vectors get their full size
  // up front because the links are raw pointers into them, which a later resize could leave
  // dangling.
  explicit NestedLibraries(int modules) : libraries_(static_cast<size_t>(modules) + 1), elements_(libraries_.size()) {
    for (size_t i = 0; i < libraries_.size(); ++i) {
      DDS_TypeLibraryElement &e = elements_[i];
      if (i + 1 < libraries_.size()) {
        e._d = QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT;
        e._u.mod.library = &libraries_[i + 1];
      } else {
        e._d = QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT;
        e._u.structure_type.property.type_id = wanted();
      }
      // The sequence borrows the single element, with length and maximum 1; the storage stays with
      // elements_.
      EXPECT_TRUE(QEXCdrTypeObjectTypeLibraryElementSeq_loan_contiguous(&libraries_[i].element, &e, 1, 1));
    }
  }
  // Ends the loans while the elements still exist, as the destructor body runs before the vectors
  // are destroyed.
  ~NestedLibraries() {
    for (DDS_TypeObjectLibrary &l : libraries_) QEXCdrTypeObjectTypeLibraryElementSeq_unloan(&l.element);
  }
  // Gives the innermost structure and the search the same id, so a null result means the element
  // was not reached rather than not matched.
  static DDS_TypeId wanted() {
    DDS_TypeId id{};
    id._d = QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT;
    id._u.constructed_type_id = 0x8000000000000001ULL;
    return id;
  }
  const DDS_TypeObjectLibrary *top() const { return &libraries_[0]; }
  // Lets a test check by address that the search returned this very element.
  const DDS_TypeLibraryElement *innermost() const { return &elements_.back(); }

 private:
  std::vector<DDS_TypeObjectLibrary> libraries_;
  std::vector<DDS_TypeLibraryElement> elements_;
};

TEST(TypeObjectLibraryFind, NestingBeyondTheDepthBoundIsNotFollowed) {
  korvane::test::ApiLogCapture log;
  const DDS_TypeId id = NestedLibraries::wanted();
  {
    // This many modules make QEX_CDR_TYPE_OBJECT_MAX_DEPTH - 1 libraries in a chain, with the
    // structure in the last one, and the search must still reach it.
    NestedLibraries within(QEX_CDR_TYPE_OBJECT_MAX_DEPTH - 2);
    EXPECT_EQ(within.innermost(), DDS_TypeObjectLibrary_find_type(within.top(), &id));
  }
  {
    // The structure sits in the 41st library. The case holds only while 40 modules exceed the
    // bound, so raising the bound that far means raising this number too.
    NestedLibraries deep(40);
    EXPECT_EQ(nullptr, DDS_TypeObjectLibrary_find_type(deep.top(), &id));
  }
  // Giving up at the bound looks like an ordinary miss: null is returned and nothing is logged.
  EXPECT_TRUE(log.all().empty());
}

TEST(TypeObjectArguments, NullArgumentsAreRefusedByName) {
  korvane::test::ApiLogCapture log;
  DDS_TypeObjectFactory *factory = DDS_TypeObjectFactory_new();
  ASSERT_NE(nullptr, factory);
  char buffer[8];
  DDS_UnsignedLong size = sizeof buffer;
  // A zeroed TypeObject is enough, because each call that receives it is refused for its other,
  // null argument.
  const DDS_TypeObject empty{};
  EXPECT_EQ(nullptr, DDS_TypeObjectFactory_create_typeobject_from_serialize_buffer(factory, nullptr, 8));
  DDS_TypeObjectFactory_delete_typeobject(factory, nullptr);
  EXPECT_EQ(nullptr, DDS_TypeObjectFactory_clone_typeobject(factory, nullptr));
  EXPECT_EQ(nullptr, DDS_TypeObject_create_from_typecode(nullptr));
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_TypeObject_serialize(&empty, buffer, nullptr));
  EXPECT_EQ(0u, DDS_TypeObject_get_serialized_size(nullptr));
  EXPECT_FALSE(DDS_TypeObject_equals(&empty, nullptr));
  EXPECT_EQ(nullptr, DDS_TypeObjectLibrary_find_type(nullptr, &empty.the_type));
  EXPECT_EQ(size, sizeof buffer);
  // Compares the whole log, so the eight refused calls above must each write exactly one line, in
  // this order. A call added or moved there needs its line added or moved here.
  EXPECT_EQ((std::vector<std::string>{
                "DDS_TypeObjectFactory_create_typeobject_from_serialize_buffer:ERROR: Bad parameter: ser_buffer\n",
                "DDS_TypeObjectFactory_delete_typeobject:ERROR: Bad parameter: type_object\n",
                "DDS_TypeObjectFactory_clone_typeobject:ERROR: Bad parameter: src_type_object\n",
                "DDS_TypeObject_create_from_typecode:ERROR: Bad parameter: typecode\n",
                "DDS_TypeObject_serialize:ERROR: Bad parameter: ser_buffer_size\n",
                "DDS_TypeObject_get_serialized_size:ERROR: Bad parameter: self\n",
                "DDS_TypeObject_equals:ERROR: Bad parameter: other\n",
                "DDS_TypeObjectLibrary_find_type:ERROR: Bad parameter: library\n",
            }),
            log.all());
  DDS_TypeObjectFactory_delete(factory);
}

}  // namespace
