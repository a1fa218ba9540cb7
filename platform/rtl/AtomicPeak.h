#pragma once
// The most a counter shared between threads has reached: raised, never lowered, without a lock.
#include <atomic>

namespace velmora {

template <class T>
void RaisePeak(std::atomic<T>& peak, T value) {
    T seen = peak.load();
    while (value > seen && !peak.compare_exchange_weak(seen, value)) {
    }
}

}  // namespace velmora
