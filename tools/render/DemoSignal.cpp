/*
 * Builds the demo phrase by mixing decaying strings into a stereo buffer. makeDemoPhrase walks a
 * fixed note table and hands each note to pluck, which adds to what is already there, so notes
 * ring over each other. The notes draw on one seeded random generator in table order, so equal
 * arguments give equal samples.
 */
#include "DemoSignal.h"

#include <cmath>
#include <vector>

namespace velmora::tools
{
namespace
{
struct Note
{
    double start;    // seconds
    double midiNote;
    float level;
};

// A picked phrase over an E minor shape, ending on a chord strum.
const Note phrase[] = {
    { 0.00, 40, 0.9f }, { 0.40, 47, 0.6f }, { 0.80, 52, 0.6f }, { 1.20, 55, 0.6f },
    { 1.60, 59, 0.7f }, { 2.00, 55, 0.5f }, { 2.40, 52, 0.5f }, { 2.80, 47, 0.5f },
    { 3.40, 40, 0.8f }, { 3.43, 47, 0.7f }, { 3.46, 52, 0.7f }, { 3.49, 55, 0.7f },
    { 3.52, 59, 0.7f }, { 3.55, 64, 0.7f },
};

void pluck (juce::AudioBuffer<float>& out, const Note& note, double rate, juce::Random& random)
{
    const auto hz = 440.0 * std::pow (2.0, (note.midiNote - 69.0) / 12.0);
    // One period of the note is the length of the delay line: note 40 is about 82.4 Hz, so 582
    // samples at 48000 Hz. The floor of 2 keeps the line from being empty.
    const auto period = std::max (2, (int) std::lround (rate / hz));
    std::vector<float> line ((size_t) period);
    for (auto& s : line)
        s = (random.nextFloat() * 2.0f - 1.0f) * note.level;

    const auto first = (int) (note.start * rate);
    const auto pan = (float) ((note.midiNote - 40.0) / 24.0); // low strings left, high strings right
    // Note 40 has pan 0 and gains 0.35 and 0.175; note 64 has pan 1 and the reverse.
    const float gains[2] = { 0.35f * (1.0f - 0.5f * pan), 0.35f * (0.5f + 0.5f * pan) };
    size_t pos = 0;
    float previous = 0.0f;
    for (int i = first; i < out.getNumSamples(); ++i)
    {
        const auto s = line[pos];
        // averaging filter with a slight loss: the string's decay
        line[pos] = 0.996f * 0.5f * (s + previous);
        previous = s;
        pos = (pos + 1) % line.size();
        for (int ch = 0; ch < out.getNumChannels() && ch < 2; ++ch)
            out.addSample (ch, i, s * gains[ch]);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoPhrase (double sampleRate, double seconds)
{
    juce::AudioBuffer<float> out (2, (int) std::ceil (seconds * sampleRate));
    out.clear();
    juce::Random random (0x5eed);
    for (const auto& note : phrase)
        pluck (out, note, sampleRate, random);
    return out;
}
} // namespace velmora::tools
