// Test doubles of the entity wrappers' lookups (wrapper_lookup.h) until the wrappers of topics,
// writers, readers and subscribers exist: a test says which object a function-interface entity
// stands for; an entity it did not name has no wrapper (null), as one the function interface
// made directly. One definition file per wrapper; each goes when its wrapper comes.
#pragma once

#include <map>
#include <mutex>

namespace korvane::test {

class WrapperDoubles {
 public:
  static void bind(const void *entity, void *object) {
    std::lock_guard<std::mutex> lock(mutex());
    objects()[entity] = object;
  }
  static void unbind(const void *entity) {
    std::lock_guard<std::mutex> lock(mutex());
    objects().erase(entity);
  }
  static void *find(const void *entity) {
    std::lock_guard<std::mutex> lock(mutex());
    auto it = objects().find(entity);
    return it != objects().end() ? it->second : nullptr;
  }

 private:
  static std::mutex &mutex() {
    static std::mutex m;
    return m;
  }
  static std::map<const void *, void *> &objects() {
    static std::map<const void *, void *> m;
    return m;
  }
};

}  // namespace korvane::test
