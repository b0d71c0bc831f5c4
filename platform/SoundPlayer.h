#pragma once

// The finish sound on Linux: a sound file or a generated tone handed to the desktop's sound
// player (paplay, pw-play or aplay, whichever exists) without waiting for it. No player or no
// sound device means silence, never an error.

#include "engine/CompareEngine.h"

#include <string>

namespace vesk {

// A 16-bit mono PCM WAV file holding a sine tone.
std::string makeToneWav(int frequencyHz, int durationMs, int sampleRate = 22050);

class SystemSoundPlayer final : public ISoundPlayer
{
public:
    void beep(int frequencyHz, int durationMs) override;
    void playFileAsync(const std::string& path) override;
};

} // namespace vesk
