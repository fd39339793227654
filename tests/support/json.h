// A small strict JSON reader for the tests of the commands' JSON lines: one value per
// text, every byte accounted for.
#pragma once

#include <string>
#include <vector>

namespace lorvane::test {

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind Type = Kind::Null;
  bool Bool = false;
  double Number = 0;
  std::string String;
  std::vector<Json> Items;
  std::vector<std::string> Names;  // of the members, in the order written
  std::vector<Json> Values;        // of the members, by name

  bool Has(const std::string& key) const;
  // The member `key`; a null value when there is none.
  const Json& operator[](const std::string& key) const;
  // The member names, in the order written.
  std::vector<std::string> Keys() const;
};

// False, with what went wrong in `error`, unless `text` is exactly one JSON value.
bool ParseJson(const std::string& text, Json* value, std::string* error);

}  // namespace lorvane::test
