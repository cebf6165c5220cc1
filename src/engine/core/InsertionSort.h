#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

/// Stable and without a buffer (std::stable_sort allocates one each call): for the short lists a
/// frame sorts again and again (cameras, canvases, transparent objects), which are nearly sorted
/// from one frame to the next.
template <class T, class A, class Less>
void InsertionSort(std::vector<T, A>& v, Less less) {
    for (std::size_t i = 1; i < v.size(); ++i)
        for (std::size_t j = i; j > 0 && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
}

}  // namespace engine
