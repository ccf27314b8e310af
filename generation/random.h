#pragma once

// The random numbers of the generation engine. Every choice the engine leaves
// to chance (where the search starts in a day's free cells) draws from one
// generator that the run owns, so a run seeded with a known value repeats
// itself exactly; the generation window seeds it from the clock.

#include <cstdint>

namespace zw {

// A small, fast generator (splitmix64): the same seed gives the same
// sequence on every platform.
class RandomGenerator {
public:
    explicit RandomGenerator(uint64_t seed = 1) : state_(seed) {}
    void Seed(uint64_t seed) { state_ = seed; }
    uint32_t Next();

private:
    uint64_t state_;
};

// Seeds the generator with `seed`.
void SeedRandom(RandomGenerator& g, uint64_t seed);
// Seeds the generator with the current time in seconds.
void SeedRandom(RandomGenerator& g);
// The generator's next value modulo n: 0..n-1; 0 (drawing nothing) when n is
// 0 or negative.
int RandomBelow(RandomGenerator& g, int n);

} // namespace zw
