/*
 * Implements ListControl's insertion and its selected-text lookup.
 */
#include "shell/form_state.h"

namespace glf::shell {

void ListControl::AddItem(const std::string& item, int index) {
  if (index < 0 || index >= ListCount()) {
    Items.push_back(item);
    return;
  }
  Items.insert(Items.begin() + index, item);
  // Inserting at or before the selected row shifts the selection down, so ListIndex 2 becomes 3
  // after an insert at 1.
  if (ListIndex >= index) ++ListIndex;
}

std::string ListControl::Text() const {
  if (ListIndex < 0 || ListIndex >= ListCount()) return "";
  return Items[ListIndex];
}

}  // namespace glf::shell
