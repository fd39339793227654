// The tables of a GPIF score that the levels above refer to by id: tracks, bars, voices,
// beats, notes and rhythms. Each is resolved once; the same element may be referred to
// from many places, so nothing of one reference is ever kept on it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include <pugixml.hpp>

namespace lorvane {

class IdTable {
 public:
  IdTable() = default;
  ~IdTable();
  IdTable(const IdTable&) = delete;
  IdTable& operator=(const IdTable&) = delete;

  enum class Built : uint8_t { Done, Repeated, NoId, NoMemory };
  // The `item` children of `section` (a null section: an empty table), in document
  // order. On Repeated or NoId, *fault is the element: the second of one id, or the first
  // without one.
  [[nodiscard]] Built Build(pugi::xml_node section, const char* item, pugi::xml_node* fault);

  // The index (document order) of the element with `id`, or -1.
  int32_t Find(std::string_view id) const;
  pugi::xml_node Element(int32_t index) const { return elements_[index]; }
  bool Same(int32_t index, std::string_view id) const {
    return lengths_[index] == id.size() && std::memcmp(ids_[index], id.data(), id.size()) == 0;
  }
  uint32_t Count() const { return count_; }

 private:
  pugi::xml_node* elements_ = nullptr;
  const char** ids_ = nullptr;
  uint32_t* lengths_ = nullptr;
  int32_t* slots_ = nullptr;  // open addressing over the ids; -1 empty
  uint32_t count_ = 0;
  uint32_t mask_ = 0;
};

}  // namespace lorvane
