// Type codes made with the factory and deleted with their holder, and the chocolate lot type built
// from them, for the SQL filter's tests and benchmark. CHECKS sees each made type code (made) and
// each member addition's result (added): a test's checks expect them to succeed, NoTypeCodeChecks
// looks at nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"

namespace korvane::test {

struct NoTypeCodeChecks {
  static void made(const DDS_TypeCode *) {}
  static void added(DDS_Long) {}
};

template <typename Checks>
struct FactoryTypeCodes {
  DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
  std::vector<DDS_TypeCode *> made;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;

  FactoryTypeCodes() = default;
  FactoryTypeCodes(const FactoryTypeCodes &) = delete;
  FactoryTypeCodes &operator=(const FactoryTypeCodes &) = delete;

  DDS_TypeCode *keep(DDS_TypeCode *tc) {
    Checks::made(tc);
    made.push_back(tc);
    return tc;
  }
  DDS_TypeCode *enumeration(const char *name, const std::vector<const char *> &names) {
    DDS_EnumMemberSeq none;
    DDS_TypeCode *tc = keep(DDS_TypeCodeFactory_create_enum_tc(f, name, &none, &ex));
    for (size_t i = 0; i < names.size(); ++i) {
      Checks::added(DDS_TypeCode_add_member_to_enum(tc, names[i], static_cast<DDS_Long>(i), &ex));
    }
    return tc;
  }
  // A struct of MEMBERS, the first KEYS of them key members, the others required.
  DDS_TypeCode *structure(const char *name, DDS_ExtensibilityKind kind,
                          const std::vector<std::pair<const char *, const DDS_TypeCode *>> &members,
                          size_t keys = 0) {
    DDS_StructMemberSeq none;
    DDS_TypeCode *tc = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, name, kind, &none, &ex));
    for (size_t i = 0; i < members.size(); ++i) {
      Checks::added(DDS_TypeCode_add_member(tc, members[i].first, 0x7FFFFFFF, members[i].second,
                                            i < keys ? DDS_MEMBER_FLAG_KEY : DDS_MEMBER_FLAG_REQUIRED, &ex));
    }
    return tc;
  }
  const DDS_TypeCode *primitive(DDS_TCKind kind) { return DDS_TypeCodeFactory_get_primitive_tc(f, kind); }
  ~FactoryTypeCodes() {
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      DDS_TypeCodeFactory_delete_tc(f, *it, &ex);
    }
  }
};

// The lot's bounds: a name's length and the ingredients' count.
constexpr uint32_t kLotNameBound = 256;
constexpr uint32_t kLotIngredients = 9;

// ChocolateLotState { key lotID, key controller, recipeName, nextController, lotStatus,
// ingredients } with its two enumerations.
template <typename Checks>
struct ChocolateLotType : FactoryTypeCodes<Checks> {
  DDS_TypeCode *station =
      this->enumeration("StationKind", {"SUGAR_CONTROLLER", "COCOA_CONTROLLER", "TEMPERING_CONTROLLER"});
  DDS_TypeCode *status = this->enumeration("LotStatusKind", {"WAITING_AT_STATION", "PROCESSING", "LOT_COMPLETED"});
  DDS_TypeCode *name = this->keep(DDS_TypeCodeFactory_create_string_tc(this->f, kLotNameBound, &this->ex));
  DDS_TypeCode *names = this->keep(DDS_TypeCodeFactory_create_sequence_tc(this->f, kLotIngredients, name, &this->ex));
  DDS_TypeCode *lot = this->structure("ChocolateLotState", DDS_EXTENSIBLE_EXTENSIBILITY,
                                      {{"lotID", this->primitive(DDS_TK_LONG)},
                                       {"controller", station},
                                       {"recipeName", name},
                                       {"nextController", station},
                                       {"lotStatus", status},
                                       {"ingredients", names}},
                                      2);
};

}  // namespace korvane::test
