#pragma once

// Resource names (BinaryData::getNamedResource) of every embedded sound. The generator
// writes each as the file named by the resource name with its last '_' turned into '.'.
namespace velmora::sounds
{
constexpr int modelCount = 23;

/** Impulse response of each spring model (WAV); 18 is 17's tank with the channels fed
    differently, so it shares the file. */
constexpr const char* impulseResponseResources[modelCount] = {
    "SpringIR00_wav", "SpringIR01_wav", "SpringIR02_wav", "SpringIR03_wav", "SpringIR04_wav", "SpringIR05_wav",
    "SpringIR06_wav", "SpringIR07_wav", "SpringIR08_wav", "SpringIR09_wav", "SpringIR10_wav", "SpringIR11_wav",
    "SpringIR12_wav", "SpringIR13_wav", "SpringIR14_wav", "SpringIR15_wav", "SpringIR16_wav", "SpringIR17_wav",
    "SpringIR17_wav", "SpringIR19_wav", "SpringIR20_wav", "SpringIR21_wav", "SpringIR22_wav",
};

/** Idle-noise loop of each model (FLAC); models of one unit share theirs. */
constexpr const char* noiseResources[modelCount] = {
    "SpringNoise00_flac", "SpringNoise01_flac", "SpringNoise02_flac", "SpringNoise03_flac", "SpringNoise04_flac",
    "SpringNoise05_flac", "SpringNoise06_flac", "SpringNoise07_flac", "SpringNoise00_flac", "SpringNoise09_flac",
    "SpringNoise10_flac", "SpringNoise11_flac", "SpringNoise01_flac", "SpringNoise13_flac", "SpringNoise14_flac",
    "SpringNoise15_flac", "SpringNoise16_flac", "SpringNoise17_flac", "SpringNoise17_flac", "SpringNoise19_flac",
    "SpringNoise04_flac", "SpringNoise04_flac", "SpringNoise17_flac",
};

constexpr int caseSoundCount = 6;

/** The knocks on the case (Ogg Vorbis, mono), in the processor's reader order. */
constexpr const char* caseSoundResources[caseSoundCount] = {
    "CaseSound0_ogg", "CaseSound1_ogg", "CaseSound2_ogg", "CaseSound3_ogg", "CaseSound4_ogg", "CaseSound5_ogg",
};

/** The high-quality path's body response (108 bytes) and the width engine's (188 bytes). */
constexpr const char* highQualityBodyResource = "BodyHighQuality_wav";
constexpr const char* widthBodyResource = "BodyWidth_wav";
} // namespace velmora::sounds
