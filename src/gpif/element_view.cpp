/*
 * Walks an element's child list once and gives each wanted element the slot of its name, instead
 * of searching the list once per name. Both walks look names up through IndexOf and fill a slot
 * only while it is empty, so the first of several equal names wins. The slots must therefore be
 * cleared beforehand, as ViewOf does.
 */
#include "gpif/element_view.h"

#include <cstring>

namespace lorvane {

namespace {

int IndexOf(const char* name, const ViewName* names, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // A missing name attribute reads as "", which differs here from a non-empty table name, so
    // name + 1 is not reached.
    if (names[i].Text[0] == name[0] && std::strcmp(names[i].Text + 1, name + 1) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

void FindChildren(pugi::xml_node element, const ViewName* names, size_t count, ViewNode* out) {
  for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    int i = IndexOf(c.name(), names, count);
    if (i >= 0 && !out[i]) out[i].Set(c);
  }
}

void FindView(pugi::xml_node element, const ViewName* children, size_t childCount,
              ViewNode* childOut, const ViewName* properties, size_t propertyCount,
              ViewNode* propertyOut) {
  pugi::xml_node list;
  for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const char* name = c.name();
    if (!list && std::strcmp(name, "Properties") == 0) {
      list = c;
      continue;
    }
    int i = IndexOf(name, children, childCount);
    if (i >= 0 && !childOut[i]) childOut[i].Set(c);
  }
  // Without a Properties child, list is null and the loop does not run.
  for (pugi::xml_node p = list.first_child(); p; p = p.next_sibling()) {
    if (p.type() != pugi::node_element || std::strcmp(p.name(), "Property") != 0) continue;
    pugi::xml_attribute first = p.first_attribute();
    // The name comes first in every file written; any other order is looked up.
    const char* name =
        std::strcmp(first.name(), "name") == 0 ? first.value() : p.attribute("name").value();
    int i = IndexOf(name, properties, propertyCount);
    if (i >= 0 && !propertyOut[i]) propertyOut[i].Set(p);
  }
}

}  // namespace lorvane
