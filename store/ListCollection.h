#pragma once
// An owning list: destroying it frees every object in it, first to last.
#include "Exceptions.h"
#include "Strings.h"

#include <memory>
#include <vector>

template <class T> class TListCollection {
public:
  TListCollection() = default;
  virtual ~TListCollection() { Clear(); }
  TListCollection(const TListCollection &) = delete;
  TListCollection &operator=(const TListCollection &) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  T &Items(int index) const {
    if (index < 0 || index >= Count())
      throw EListError(Format("List index out of bounds (%d)", index));
    return *items_[static_cast<size_t>(index)];
  }
  T &Add(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return *items_.back();
  }
  // Frees the object at index; those after it move up one place.
  void Delete(int index) {
    Items(index);
    items_.erase(items_.begin() + index);
  }
  void Clear() {
    while (!items_.empty()) items_.erase(items_.begin());
  }

private:
  std::vector<std::unique_ptr<T>> items_;
};
