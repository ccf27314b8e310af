#pragma once

// Sounds: a wave file of the start folder played by the desktop's sound
// player (paplay, pw-play or aplay, the first found). A missing file, player
// or device plays nothing and says nothing.

#include <string>

namespace zw {

// Plays `file` ("eureka.wav", "nopuedo.wav") of `startFolder` (with or
// without its trailing '/'); with `waitForEnd` returns when it has played
// (at most 10 seconds). True when a player was started.
bool PlaySoundFile(const std::string& startFolder, const std::string& file, bool waitForEnd);

} // namespace zw
