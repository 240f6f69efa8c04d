#pragma once

#include "SpringTank.h"

#include <vector>

namespace velmora::assets
{
/** How one model's tank is built and how its response file is written. */
struct TankSpec
{
    int model;                // index in the model table
    int sampleRate, bits, channels, frames;
    double displayGain;       // the editor scales the waveform by this: peak at 0.75 / gain
    std::vector<double> periodsMs; // one round trip per spring (the spring count)
    int stretch;              // all-pass stretch: transition frequency = rate / (2 K)
    double coeff;             // all-pass coefficient
    double dispersionMs;      // first-arrival delay spread from 300 Hz to 3 kHz
    double t60;               // low-frequency decay time, seconds
    double t60At2kRatio;      // decay time at 2 kHz relative to t60
    double lowCutHz;          // transducer low cut
    double toneDb;            // high shelf of the recovery amplifier
    double highChirpDb;       // level of the high-chirp loops
    uint64_t seed;
    bool padded = false;      // the file ends with a RIFF pad byte
};

/** The tanks behind the embedded responses, in model order; model 18 reuses 17's. */
const std::vector<TankSpec>& tankSpecs();

/** The specs of each spring of a tank, with its small random differences. */
std::vector<SpringSpec> springsOf (const TankSpec& tank);

/** Which output channel each spring feeds, with its gain (stereo tanks split them). */
std::vector<std::vector<double>> springRouting (const TankSpec& tank);

/** The finished response of a tank, one vector per channel, peak-normalised. */
std::vector<std::vector<double>> renderTank (const TankSpec& tank);
} // namespace velmora::assets
