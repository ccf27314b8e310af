/*
 * Steps a 64-bit state and mixes it into 32-bit draws, which RandomBelow reduces to a range.
 */
#include "generation/random.h"

#include <ctime>

namespace zw {

uint32_t RandomGenerator::Next()
{
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Keeps the upper half of the mixed word.
    return static_cast<uint32_t>(z >> 32);
}

void SeedRandom(RandomGenerator& g, uint64_t seed) { g.Seed(seed); }

void SeedRandom(RandomGenerator& g) { g.Seed(static_cast<uint64_t>(std::time(nullptr))); }

int RandomBelow(RandomGenerator& g, int n)
{
    // Avoids a modulo by zero.
    if (n <= 0)
        return 0;
    return static_cast<int>(g.Next() % static_cast<uint32_t>(n));
}

} // namespace zw
