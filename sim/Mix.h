#pragma once

#include <cstdint>

// The simulator's pseudo-random numbers: a stateless mix, so that every random choice depends
// only on the seed, the request number and what the number is for, and reruns reproduce.

namespace vk6::sim {

inline uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A number for `stream` (what it is drawn for) of request `request` under `seed`.
inline uint64_t Mix(uint64_t seed, uint64_t request, uint64_t stream)
{
    return Mix(Mix(Mix(seed) ^ request) ^ stream);
}

} // namespace vk6::sim
