// The children and properties of an element that a reading asks for, found in one pass
// over the element. pugixml finds a child by its name with one comparison a child at a
// time, and a beat or a note is asked for some twenty: its view answers each at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <pugixml.hpp>

namespace lorvane {

// A name of a table, with its length, so that most names are told apart without a
// comparison of their letters.
struct ViewName {
  const char* Text;
  uint32_t Length;
};

template <size_t N>
constexpr ViewName Named(const char (&text)[N]) {
  return ViewName{text, N - 1};
}

// An element a view found, or none: a plain pointer, so that a view of thirty of them is
// made empty in one go rather than an element at a time through the library.
class ViewNode {
 public:
  pugi::xml_node Node() const { return pugi::xml_node(node_); }
  operator pugi::xml_node() const { return Node(); }  // NOLINT: a view's element is a node
  explicit operator bool() const { return node_ != nullptr; }
  void Set(pugi::xml_node n) { node_ = n.internal_object(); }

 private:
  pugi::xml_node_struct* node_;
};

// out[i] becomes the first child element named names[i], or stays as it is (none, for a
// view made empty).
void FindChildren(pugi::xml_node element, const ViewName* names, size_t count, ViewNode* out);

// FindChildren over `children`, and propertyOut[i] the first
// Properties/Property[@name=properties[i]], all in one pass over the element (its first
// Properties is the one looked in, as everywhere).
void FindView(pugi::xml_node element, const ViewName* children, size_t childCount,
              ViewNode* childOut, const ViewName* properties, size_t propertyCount,
              ViewNode* propertyOut);

// An element with the children and properties of two name tables, found by ViewOf.
template <size_t Children, size_t Properties>
struct ElementView {
  ViewNode Element;
  ViewNode Child[Children];
  ViewNode Property[Properties];
};

template <size_t Children, size_t Properties>
ElementView<Children, Properties> ViewOf(pugi::xml_node element,
                                         const ViewName (&children)[Children],
                                         const ViewName (&properties)[Properties]) {
  ElementView<Children, Properties> v;
  std::memset(&v, 0, sizeof v);
  v.Element.Set(element);
  FindView(element, children, Children, v.Child, properties, Properties, v.Property);
  return v;
}

}  // namespace lorvane
