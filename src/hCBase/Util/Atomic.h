#pragma once

#include <cstdint>
#include <type_traits>

// Atomic operations on 32-bit counters. Load and Store are single indivisible accesses without any
// ordering; Increment, Decrement and CompareAndSwap are full read-modify-write operations.
namespace Atomic {

inline int32_t Load(const volatile int32_t* value)
{
  return __atomic_load_n(value, __ATOMIC_RELAXED);
}

inline void Store(volatile int32_t* target, int32_t value)
{
  __atomic_store_n(target, value, __ATOMIC_RELAXED);
}

template <class T>
inline T* Load(T* const* value)
{
  return __atomic_load_n(value, __ATOMIC_RELAXED);
}

// The pointer type comes from the target alone, so that a null pointer can be stored.
template <class T>
inline void Store(T** target, std::common_type_t<T*> value)
{
  __atomic_store_n(target, value, __ATOMIC_RELAXED);
}

// Note the order: the new value comes before the expected one.
inline bool CompareAndSwap(volatile int32_t* target, int32_t newValue, int32_t expected)
{
  return __atomic_compare_exchange_n(target, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

// Both return the value after the change.
inline int32_t Increment(volatile int32_t* value)
{
  return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

inline int32_t Decrement(volatile int32_t* value)
{
  return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

} // namespace Atomic
