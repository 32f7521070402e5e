// The owner of a reply (or any block) that xcb hands over to be freed with
// free().
#pragma once

#include <cstdlib>
#include <memory>

namespace desktop {

template <typename T>
struct XcbFreed {
  void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, XcbFreed<T>>;

}  // namespace desktop
