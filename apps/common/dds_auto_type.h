// DdsAutoType<T, TTypeSupport>: a generated structure T as a value that initializes, deep-copies
// and releases itself through its type support. It derives from T and adds no field, so a holder
// can be passed wherever a T is expected (to a writer, to the type's functions). A holder owns
// everything its fields point to, and copies share nothing with their source.
//
// TTypeSupport provides, as static members,
//   DDS_ReturnCode_t initialize_data(T *sample, const DDS_TypeAllocationParams_t *params);
//   DDS_ReturnCode_t copy_data(T *destination, const T *source);
//   DDS_ReturnCode_t finalize_data(T *sample, const DDS_TypeDeallocationParams_t *params);
// (the parameters may also be taken by reference).
// A failed initialization or copy throws std::bad_alloc; the holder then releases what it had
// already allocated.
#pragma once

#include <new>

#include "korvane/dds_allocation_params.h"
#include "korvane/dds_types.h"

template <typename T, typename TTypeSupport>
class DdsAutoType : public T {
 public:
  DdsAutoType() : T() { Initialize(); }

  DdsAutoType(const T &source) : T() {  // NOLINT(google-explicit-constructor): used as a T
    Initialize();
    CopyOrRelease(source);
  }

  DdsAutoType(const DdsAutoType &source) : T() {
    Initialize();
    CopyOrRelease(source);
  }

  // Replaces this holder's contents with a deep copy of the source; assigning a holder to itself
  // changes nothing.
  DdsAutoType &operator=(const DdsAutoType &source) {
    if (this != &source) {
      if (TTypeSupport::copy_data(this, &source) != DDS_RETCODE_OK) {
        throw std::bad_alloc();
      }
    }
    return *this;
  }

  ~DdsAutoType() { Release(); }

 private:
  static DDS_TypeAllocationParams_t AllocationParams() {
    DDS_TypeAllocationParams_t params;
    params.allocate_pointers = DDS_BOOLEAN_TRUE;
    params.allocate_optional_members = DDS_BOOLEAN_FALSE;
    params.allocate_memory = DDS_BOOLEAN_TRUE;
    return params;
  }

  void Initialize() {
    const DDS_TypeAllocationParams_t params = AllocationParams();
    if (CallInitialize(this, params) != DDS_RETCODE_OK) {
      Release();
      throw std::bad_alloc();
    }
  }

  void CopyOrRelease(const T &source) {
    if (TTypeSupport::copy_data(this, &source) != DDS_RETCODE_OK) {
      Release();
      throw std::bad_alloc();
    }
  }

  void Release() {
    DDS_TypeDeallocationParams_t params;
    params.delete_pointers = DDS_BOOLEAN_TRUE;
    params.delete_optional_members = DDS_BOOLEAN_TRUE;
    (void)CallFinalize(this, params);
  }

  static DDS_ReturnCode_t CallInitialize(T *sample, const DDS_TypeAllocationParams_t &params) {
    if constexpr (requires { TTypeSupport::initialize_data(sample, &params); }) {
      return TTypeSupport::initialize_data(sample, &params);
    } else {
      return TTypeSupport::initialize_data(sample, params);
    }
  }

  static DDS_ReturnCode_t CallFinalize(T *sample, const DDS_TypeDeallocationParams_t &params) {
    if constexpr (requires { TTypeSupport::finalize_data(sample, &params); }) {
      return TTypeSupport::finalize_data(sample, &params);
    } else {
      return TTypeSupport::finalize_data(sample, params);
    }
  }
};
