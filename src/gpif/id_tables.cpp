/*
 * Indexes one section of the score by id, so that a reference is resolved by a hash lookup rather
 * than a walk of the XML. Build counts the items, sizes the arrays, then enters the elements in
 * document order; Find follows the same probe sequence. The slots hold indices into three parallel
 * arrays. The ids stay pointers into the parsed XML, which must outlive their use.
 */
#include "gpif/id_tables.h"

#include <cstring>
#include <new>

#include "core/memory.h"

namespace lorvane {

namespace {

uint32_t HashOf(std::string_view id) {
  uint32_t h = 2166136261u;
  for (char c : id) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

}  // namespace

IdTable::~IdTable() {
  FreeMem(elements_);
  FreeMem(ids_);
  FreeMem(lengths_);
  FreeMem(slots_);
}

IdTable::Built IdTable::Build(pugi::xml_node section, const char* item, pugi::xml_node* fault) {
  uint32_t n = 0;
  for (pugi::xml_node e = section.child(item); e; e = e.next_sibling(item)) ++n;
  // A power of two lets mask_ stand in for a modulo, and at least half the slots stay empty, which
  // ends each probe: 20 items get 64 slots.
  uint32_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  elements_ = static_cast<pugi::xml_node*>(AllocMem((n ? n : 1) * sizeof(pugi::xml_node)));
  ids_ = static_cast<const char**>(AllocMem((n ? n : 1) * sizeof(const char*)));
  lengths_ = static_cast<uint32_t*>(AllocMem((n ? n : 1) * sizeof(uint32_t)));
  slots_ = static_cast<int32_t*>(AllocMem(slots * sizeof(int32_t)));
  if (!elements_ || !ids_ || !lengths_ || !slots_) return Built::NoMemory;
  std::memset(slots_, 0xFF, slots * sizeof(int32_t));
  mask_ = slots - 1;
  for (pugi::xml_node e = section.child(item); e; e = e.next_sibling(item)) {
    pugi::xml_attribute id = e.attribute("id");
    // This holds only for an absent attribute; id="" is entered as a key.
    if (id.empty()) {
      *fault = e;
      return Built::NoId;
    }
    std::string_view key = id.value();
    uint32_t at = HashOf(key) & mask_;
    while (slots_[at] >= 0) {
      if (Same(slots_[at], key)) {
        *fault = e;
        return Built::Repeated;
      }
      at = (at + 1) & mask_;
    }
    new (&elements_[count_]) pugi::xml_node(e);
    ids_[count_] = id.value();
    lengths_[count_] = static_cast<uint32_t>(key.size());
    slots_[at] = static_cast<int32_t>(count_++);
  }
  return Built::Done;
}

int32_t IdTable::Find(std::string_view id) const {
  if (!slots_) return -1;
  uint32_t at = HashOf(id) & mask_;
  while (slots_[at] >= 0) {
    if (Same(slots_[at], id)) return slots_[at];
    at = (at + 1) & mask_;
  }
  return -1;
}

}  // namespace lorvane
