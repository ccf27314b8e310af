#pragma once

// The levels of the soft conditions of a generation run and the weights that
// score the combinations of the advanced generation. Plain values: the run
// keeps one of each (generation/run_state.h).

#include <cstdint>

namespace zw {

// How strictly the search treats each soft condition. "High" is the level a
// search starts from, "low" the level down to which it may relax.
struct ConditionLevels {
    int8_t preferencesHigh = 0;       // 0 or 1
    int8_t contiguityHigh = 0;        // 0 or 2
    int8_t alternationHigh = 0;       // 0, 2 or 3
    int8_t prohibitions = 1;          // 0 or 1 (never relaxed)
    int8_t weightingHigh = 0;         // 0 or 1
    int8_t preferencesLow = 0;        // 0 or 1
    int8_t contiguityLow = 0;         // 0, 1 or 2
    int8_t alternationLow = 0;        // 0, 2 or 3
    int8_t weightingLow = 0;          // 0 or 1
    char heavySubjects = '?';         // "Asig. con ponderación alta": '?', 'P', 'F' or 'A'
    int8_t showChanges = 0;           // "Mostrar Cambios"
    int8_t buildingChangeAtBreaks = 1; // "Cambio de edificio solo en cortes"
    int8_t minSessionsPerTeacher = 0; // "Mínimo de sesiones por profesor"

    bool operator==(const ConditionLevels&) const = default;
};

// The weights of the combination score, each 0..100. Field order is the order
// the program-wide settings file stores them in.
struct GenerationWeights {
    int32_t gaps = 50;          // HUECOS
    int32_t prohibitions = 20;  // PROHIB
    int32_t preferences = 10;   // PREFER
    int32_t weighting = 5;      // PONDER
    int32_t alternation = 50;   // ALTER

    bool operator==(const GenerationWeights&) const = default;
};

} // namespace zw
