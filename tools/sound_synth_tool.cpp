// Makes the game's sounds: a small deterministic synthesiser (oscillators with pitch glides,
// frequency modulation, filtered noise, envelopes) renders every clip and writes it as a
// 16-bit mono WAV file at 44 100 Hz:
//
//   sound_synth_tool FOLDER
//
// writes FOLDER/<NAME>.wav for each clip below. The same build always writes the same bytes.
// Looping clips (the music, the ticking) are rendered on a circle: what rings on past the end
// of the loop is added back at its start, so the loop has no seam. Exits with 1 and a message
// when a file cannot be written.

#include "platform/WavCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Rendering runs at the codec's own rate, so the sample counts worked out here match what the
// encoder expects. It is an int, so RATE / 100 is whole-number division.
constexpr int RATE = Platform::WavCodec::SAMPLE_RATE;
constexpr double PI = 3.14159265358979323846;

// One mono clip being rendered. A loop wraps what is written past its end to its start.
struct Track
{
    std::vector<float> samples;
    bool loop = false;

    // The length is fixed here and rounded to the nearest sample. For a loop it is also the period
    // that Add wraps on, so it must be at least one sample.
    Track(double seconds, bool looping) : samples(static_cast<size_t>(std::lround(seconds * RATE)), 0.0f), loop(looping) {}

    // Layers are mixed by plain addition with no limit on the sum; Normalise brings the total back
    // into range afterwards. The index must not be negative, because % keeps the sign and the cast
    // would turn it into a huge offset.
    void Add(long index, double value)
    {
        const long size = static_cast<long>(samples.size());
        if (loop)
        {
            // In Music the last pad starts at 30 s and lasts 2.35 s, so its final 0.35 s lands on
            // samples 0 to 15434 of the 32 s loop.
            index %= size;
        }
        else if (index >= size)
        {
            // A one-shot silently drops whatever rings past its end, so a clip must be made long
            // enough for its last layer.
            return;
        }
        samples[static_cast<size_t>(index)] += static_cast<float>(value);
    }
};

// Note 69 is 440 Hz and every 12 notes double it, so 81 gives 880 Hz. Fractions are allowed, which
// the music uses for slight detuning.
double Midi(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// The shape of a note's loudness: a linear attack, an exponential decay (time constant; 0
// holds), and a linear release over the note's last `release` seconds.
struct Envelope
{
    double attack = 0.003;
    double decay = 0.1;
    double release = 0.02;

    // Both arguments are seconds, with t counted from the note's start. The three stages multiply,
    // so a release scales whatever level the decay has left.
    double At(double t, double length) const
    {
        // With an attack of 0 the comparison is false even at t = 0, which avoids dividing by
        // zero.
        double level = t < attack ? t / attack : 1.0;
        // Decay is timed from the end of the attack, so the peak is a full 1. With attack 0.002
        // and decay 0.04, the level at 0.042 s is about 0.37.
        if (decay > 0.0 && t > attack)
        {
            level *= std::exp(-(t - attack) / decay);
        }
        if (t > length - release)
        {
            // A 0.1 s note with a 0.01 s release is halved at 0.095 s. The max gives silence, not
            // an inverted wave, for a t beyond the length.
            level *= std::max(0.0, (length - t) / release);
        }
        return level;
    }
};

enum class Wave
{
    Sine,
    Triangle,
    // A sine with a little of its second and third harmonics: round, but heard on small speakers.
    Warm,
};

// Phase is counted in cycles, not radians: 1.0 is one full period. Results stay within -1 to 1 for
// every shape.
double WaveAt(Wave wave, double phase)
{
    switch (wave)
    {
    case Wave::Sine:
        return std::sin(2.0 * PI * phase);
    case Wave::Triangle:
    {
        // Modulation can push the phase below 0 or above 1, so it is reduced to its fraction
        // first: -0.25 becomes 0.75. The triangle then runs from -1 at 0 to 1 at 0.5 and back, so
        // it starts at its lowest point and needs an attack to begin quietly.
        const double p = phase - std::floor(phase);
        return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    }
    case Wave::Warm:
        // The three weights add up to 1, so the mix cannot exceed the range of the other waves.
        return 0.8 * std::sin(2.0 * PI * phase) + 0.15 * std::sin(4.0 * PI * phase) + 0.05 * std::sin(6.0 * PI * phase);
    }
    return 0.0;
}

struct Tone
{
    double start = 0.0;  // seconds
    double length = 0.2; // seconds
    // Must be above zero when a glide is used, since the glide divides by it.
    double freq = 440.0;
    // An exponential glide to freqEnd over the first `glide` seconds (none when 0).
    double freqEnd = 0.0;
    double glide = 0.0;
    Wave wave = Wave::Sine;
    double amp = 0.5;
    Envelope env;
    double vibratoRate = 0.0; // Hz
    double vibratoDepth = 0.0; // Hz
    // Frequency modulation: a modulator at freq * fmRatio with an index that dies away over
    // fmDecay seconds gives bells and plucks their bright start.
    double fmRatio = 0.0;
    double fmIndex = 0.0;
    double fmDecay = 0.1;
};

// The phase is summed sample by sample instead of being computed as frequency times time. With a
// gliding or wavering frequency the direct product would bend the pitch wrongly, while the running
// sum keeps the wave continuous.
void AddTone(Track& track, const Tone& tone)
{
    const long first = std::lround(tone.start * RATE);
    const long count = std::lround(tone.length * RATE);
    double phase = 0.0;
    double modPhase = 0.0;
    for (long i = 0; i < count; ++i)
    {
        const double t = static_cast<double>(i) / RATE;
        double freq = tone.freq;
        if (tone.glide > 0.0 && tone.freqEnd > 0.0)
        {
            // Capping k at 1 holds the tone at freqEnd once the glide is over.
            const double k = std::min(t / tone.glide, 1.0);
            // The glide moves by equal ratios, which the ear hears as an even slide. From 190 to
            // 55 Hz, the halfway point is about 102 Hz, not 122.5.
            freq = tone.freq * std::pow(tone.freqEnd / tone.freq, k);
        }
        if (tone.vibratoDepth > 0.0)
        {
            // The depth is added in Hz after the glide, so the same value is a wider musical
            // wobble on a low note than on a high one.
            freq += tone.vibratoDepth * std::sin(2.0 * PI * tone.vibratoRate * t);
        }
        double modulation = 0.0;
        if (tone.fmRatio > 0.0)
        {
            // This is a phase offset in radians, which is why it is divided by 2 * PI before it
            // joins the phase in cycles.
            modulation = tone.fmIndex * std::exp(-t / tone.fmDecay) * std::sin(2.0 * PI * modPhase);
            // The modulator follows the gliding and wavering frequency, so its ratio to the tone,
            // and with it the timbre, stays the same as the pitch moves.
            modPhase += freq * tone.fmRatio / RATE;
        }
        track.Add(first + i, tone.amp * tone.env.At(t, tone.length) * WaveAt(tone.wave, phase + modulation / (2.0 * PI)));
        phase += freq / RATE;
        // Every wave repeats after one whole cycle, so dropping whole cycles changes nothing
        // audible and keeps the phase small enough to stay precise.
        phase -= std::floor(phase);
    }
}

// White noise through a one-pole low-pass (sweeping from lowpass to lowpassEnd) and a
// one-pole high-pass.
struct Burst
{
    double start = 0.0;
    double length = 0.1;
    double amp = 0.3;
    Envelope env;
    double lowpass = 8000.0;
    // Zero keeps the low-pass at its starting cutoff.
    double lowpassEnd = 0.0;
    // Zero leaves the high-pass out.
    double highpass = 0.0;
    // The seed alone decides the noise sequence, so layers that sound together need different
    // seeds to avoid repeating the same noise.
    uint32_t seed = 1;
};

void AddBurst(Track& track, const Burst& burst)
{
    const long first = std::lround(burst.start * RATE);
    const long count = std::lround(burst.length * RATE);
    // The generator below can never leave a state of zero, so 1 is added: seed 0 starts at 1.
    // Unsigned overflow wraps by definition and is intended.
    uint32_t state = burst.seed * 2654435761u + 1u;
    double low = 0.0;
    double highState = 0.0;
    // This cutoff does not sweep, so its coefficient is worked out once. At 250 Hz it is about
    // 0.035.
    const double highCoefficient = burst.highpass > 0.0 ? 1.0 - std::exp(-2.0 * PI * burst.highpass / RATE) : 0.0;
    for (long i = 0; i < count; ++i)
    {
        // These three shifts are a 32-bit xorshift step. Changing their order or amounts changes
        // the noise, and so the bytes of each clip that uses a burst.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state onto the range -1 to 1.
        const double white = static_cast<double>(state) / 4294967295.0 * 2.0 - 1.0;
        const double t = static_cast<double>(i) / RATE;
        double cutoff = burst.lowpass;
        if (burst.lowpassEnd > 0.0)
        {
            // The cutoff sweeps by equal ratios over the whole burst: from 4500 to 900 Hz, it
            // passes about 2012 Hz halfway.
            cutoff = burst.lowpass * std::pow(burst.lowpassEnd / burst.lowpass, t / burst.length);
        }
        // The filter moves a fraction of the way towards each new noise value. The exponential
        // keeps that fraction below 1 at any positive cutoff, so the filter stays stable even at
        // 16000 Hz, where it is about 0.9.
        low += (1.0 - std::exp(-2.0 * PI * cutoff / RATE)) * (white - low);
        double value = low;
        if (highCoefficient > 0.0)
        {
            // highState follows the slow part of the signal, and subtracting it leaves the part
            // above the cutoff.
            highState += highCoefficient * (value - highState);
            value -= highState;
        }
        track.Add(first + i, burst.amp * burst.env.At(t, burst.length) * value);
    }
}

// Scales the track so its loudest sample is at `peak` of full scale.
void Normalise(Track& track, double peak)
{
    float loudest = 0.0f;
    for (float sample : track.samples)
    {
        loudest = std::max(loudest, std::fabs(sample));
    }
    // A silent track is left as it is, since scaling it would divide by zero.
    if (loudest > 0.0f)
    {
        const float scale = static_cast<float>(peak / loudest);
        for (float& sample : track.samples)
        {
            sample *= scale;
        }
    }
}

// A one-shot starts from silence and dies to silence, so it never clicks.
void FadeEdges(Track& track)
{
    // The fade-in is 32 samples, under a millisecond, to keep attacks crisp; the fade-out is 441
    // samples, or 10 ms. Both are limited to the clip's size, so a very short or empty track is
    // not overrun.
    const size_t in = std::min<size_t>(track.samples.size(), 32);
    const size_t out = std::min<size_t>(track.samples.size(), RATE / 100);
    for (size_t i = 0; i < in; ++i)
    {
        track.samples[i] *= static_cast<float>(i) / static_cast<float>(in);
    }
    for (size_t i = 0; i < out; ++i)
    {
        // Counts back from the end, so the very last sample is exactly zero.
        track.samples[track.samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
    }
}

Platform::PcmSound ToPcm(const Track& track)
{
    Platform::PcmSound sound;
    sound.channels = 1;
    sound.samples.reserve(track.samples.size());
    for (float sample : track.samples)
    {
        // Clamping comes before the conversion because a larger value would not fit 16 bits.
        // Scaling by 32767 on both sides keeps the wave symmetric, so -32768 is never produced;
        // 0.5 becomes 16384.
        const double scaled = std::clamp(static_cast<double>(sample), -1.0, 1.0) * 32767.0;
        sound.samples.push_back(static_cast<int16_t>(std::lround(scaled)));
    }
    return sound;
}

// ---- the game's sounds ----

Tone Blip(double start, double freq, double length, double amp = 0.5, Wave wave = Wave::Triangle, double decay = 0.04)
{
    Tone tone;
    tone.start = start;
    tone.freq = freq;
    tone.length = length;
    tone.amp = amp;
    tone.wave = wave;
    tone.env = {0.002, decay, 0.01};
    return tone;
}

// A modulator at 3.5 times the pitch adds partials that are not whole multiples of the note, which
// gives the metallic strike. It fades with a 0.08 s constant and leaves a nearly pure sine.
Tone Bell(double start, double freq, double length, double amp, double decay = 0.3)
{
    Tone tone = Blip(start, freq, length, amp, Wave::Sine, decay);
    tone.fmRatio = 3.5;
    tone.fmIndex = 1.2;
    tone.fmDecay = 0.08;
    return tone;
}

Burst Click(double start, double amp = 0.25, uint32_t seed = 7)
{
    Burst click;
    click.start = start;
    click.length = 0.012;
    click.amp = amp;
    click.env = {0.0005, 0.003, 0.002};
    click.lowpass = 12000.0;
    click.highpass = 2500.0;
    click.seed = seed;
    return click;
}

// The pitch arrives after 80 % of the length and holds for the rest. Callers set glide afterwards
// when the slide must be faster or last to the end.
Tone Glide(double start, double from, double to, double length, double amp, Wave wave = Wave::Sine, double decay = 0.08)
{
    Tone tone = Blip(start, from, length, amp, wave, decay);
    tone.freqEnd = to;
    tone.glide = length * 0.8;
    return tone;
}

// A ring shattering: a soft thump under a short crunch. It is played sped up by 1.5 to 2.1,
// so it is made low and a little long.
Track RingSmash()
{
    Track track(0.42, false);
    Tone thump = Glide(0.0, 190.0, 55.0, 0.3, 0.8, Wave::Sine, 0.06);
    // The default would be 0.24 s, by which time this 0.06 s decay has fallen to about 2 %, and
    // the drop in pitch would hardly be heard.
    thump.glide = 0.12;
    AddTone(track, thump);
    AddTone(track, Blip(0.0, 520.0, 0.12, 0.25, Wave::Triangle, 0.025));
    Burst crunch;
    crunch.length = 0.32;
    crunch.amp = 0.9;
    crunch.env = {0.001, 0.045, 0.02};
    crunch.lowpass = 4500.0;
    crunch.lowpassEnd = 900.0;
    crunch.highpass = 250.0;
    crunch.seed = 11;
    AddBurst(track, crunch);
    // Copies the crunch with its filter sweep, then starts 35 ms later with a new seed, so it adds
    // texture and not an echo of the same noise.
    Burst grit = crunch;
    grit.start = 0.035;
    grit.amp = 0.35;
    grit.env.decay = 0.03;
    grit.seed = 12;
    AddBurst(track, grit);
    Normalise(track, 0.7);
    return track;
}

// The ball bouncing on a ring: a rubbery upward "boing" over a small thud.
Track BallBounce()
{
    Track track(0.26, false);
    Tone boing = Glide(0.0, 260.0, 560.0, 0.24, 0.6, Wave::Warm, 0.07);
    // The rise takes as long as the decay constant, so the top pitch is reached while the sound is
    // still at over a third of its level.
    boing.glide = 0.07;
    boing.vibratoRate = 28.0;
    boing.vibratoDepth = 6.0;
    AddTone(track, boing);
    AddTone(track, Blip(0.0, 95.0, 0.12, 0.5, Wave::Sine, 0.03));
    Normalise(track, 0.55);
    return track;
}

// The ball breaking on a solid segment: a dark crash and a falling "fail" tone.
Track BallSmash()
{
    Track track(0.9, false);
    Burst crash;
    crash.length = 0.8;
    crash.amp = 0.9;
    crash.env = {0.001, 0.16, 0.1};
    crash.lowpass = 7000.0;
    crash.lowpassEnd = 500.0;
    crash.highpass = 120.0;
    crash.seed = 21;
    AddBurst(track, crash);
    AddTone(track, Glide(0.0, 150.0, 40.0, 0.35, 0.9, Wave::Sine, 0.1));
    Tone fall = Glide(0.06, 440.0, 110.0, 0.7, 0.35, Wave::Warm, 0.25);
    fall.vibratoRate = 7.0;
    fall.vibratoDepth = 10.0;
    AddTone(track, fall);
    Normalise(track, 0.75);
    return track;
}

// Builds a one-shot from finished layers. The caller chooses the total seconds, and anything
// longer is cut.
Track Notes(double seconds, const std::vector<Tone>& tones, double peak, std::vector<Burst> bursts = {})
{
    Track track(seconds, false);
    for (const Tone& tone : tones)
    {
        AddTone(track, tone);
    }
    for (const Burst& burst : bursts)
    {
        AddBurst(track, burst);
    }
    Normalise(track, peak);
    return track;
}

// A clock: a tick and a lower tock each second, seamless.
Track TickingLoop()
{
    Track track(1.0, true);
    AddBurst(track, Click(0.0, 0.5, 31));
    AddTone(track, Blip(0.0, 2100.0, 0.05, 0.35, Wave::Sine, 0.008));
    // Placed at exactly half the loop, so the gap from tock back to tick equals the gap from tick
    // to tock.
    AddBurst(track, Click(0.5, 0.4, 32));
    AddTone(track, Blip(0.5, 1400.0, 0.05, 0.35, Wave::Sine, 0.01));
    Normalise(track, 0.5);
    return track;
}

// The XP bar filling: a soft shimmer of quick rising ticks, looping every half second.
Track XPBarFillLoop()
{
    Track track(0.5, true);
    const double steps[] = {1320.0, 1480.0, 1660.0, 1760.0};
    for (int i = 0; i < 4; ++i)
    {
        // Four ticks 0.125 s apart fill the half second evenly, so the rhythm carries on across
        // the loop point.
        AddTone(track, Blip(0.125 * i, steps[i], 0.06, 0.3, Wave::Sine, 0.02));
    }
    Normalise(track, 0.35);
    return track;
}

// The music: a light loop in C major, 16 bars of 4/4 at 120 beats a minute (32 s), on the
// chords C, Am, F, G: a soft pad, a round bass, a plucked arpeggio, a bell melody in the
// second and fourth four bars, and light drums.
Track Music()
{
    constexpr double BEAT = 0.5;
    constexpr double BAR = 4 * BEAT;
    constexpr int BARS = 16;
    Track track(BARS * BAR, true);

    const int roots[4] = {36, 33, 29, 31};
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};

    // Melodies: (beat within the four bars, midi note, length in beats).
    struct Note
    {
        double beat;
        int note;
        double length;
    };
    const std::vector<Note> phraseA = {
        {0, 76, 1},     {1, 79, 0.5},    {1.5, 81, 0.5}, {2, 79, 1},    {3, 76, 1},   {4, 81, 1},
        {5, 79, 0.5},   {5.5, 76, 0.5},  {6, 74, 1.5},   {8, 72, 0.5},  {8.5, 74, 0.5}, {9, 76, 1},
        {10, 79, 0.5},  {10.5, 81, 0.5}, {11, 84, 1},    {12, 86, 1},   {13, 84, 0.5}, {13.5, 81, 0.5},
        {14, 79, 2},
    };
    const std::vector<Note> phraseB = {
        {0, 84, 1},     {1, 81, 0.5},    {1.5, 79, 0.5}, {2, 76, 1},    {3, 79, 1},   {4, 81, 1.5},
        {5.5, 84, 0.5}, {6, 81, 1},      {7, 76, 1},     {8, 77, 1},    {9, 81, 1},   {10, 84, 1},
        {11, 81, 1},    {12, 79, 1},     {13, 74, 0.5},  {13.5, 76, 0.5}, {14, 72, 2},
    };

    // Each drum hit takes the next seed so that no two share the same noise. Adding or removing a
    // hit shifts the seeds of all later ones.
    uint32_t seed = 100;
    for (int bar = 0; bar < BARS; ++bar)
    {
        const double t0 = bar * BAR;
        const int chord = bar % 4;
        // The snare stays out of the first four bars.
        const bool full = bar >= 4;

        for (int note : chords[chord])
        {
            // Two voices 0.08 semitone apart drift against each other, about two beats a second
            // around 440 Hz, which makes the pad sound wider.
            for (double detune : {-0.04, 0.04})
            {
                Tone pad;
                pad.start = t0;
                // Each pad runs 0.35 s into the next bar, so its 0.4 s release overlaps the next
                // chord's 0.3 s attack. The last one wraps onto bar 0 in the same way.
                pad.length = BAR + 0.35;
                pad.freq = Midi(note + detune);
                pad.wave = Wave::Triangle;
                pad.amp = 0.045;
                pad.env = {0.3, 0.0, 0.4};
                AddTone(track, pad);
            }
        }

        // Pairs of start and length, both in beats within the bar.
        const std::vector<std::pair<double, double>> bassLine = {{0, 0.9}, {1.5, 0.45}, {2, 0.9}, {3, 0.45}, {3.5, 0.45}};
        for (size_t i = 0; i < bassLine.size(); ++i)
        {
            Tone bass;
            bass.start = t0 + bassLine[i].first * BEAT;
            bass.length = bassLine[i].second * BEAT + 0.05;
            // The fifth note, on the last half beat, jumps up an octave: 48 instead of 36 in the C
            // bar.
            bass.freq = Midi(roots[chord] + (i == 4 ? 12 : 0));
            bass.wave = Wave::Warm;
            bass.amp = 0.3;
            bass.env = {0.005, 0.35, 0.04};
            AddTone(track, bass);
        }

        const int pattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int step = 0; step < 8; ++step)
        {
            // Eighth notes every 0.25 s, an octave above the pad. At 0.35 s each, a pluck is still
            // ringing when the next begins.
            Tone pluck = Blip(t0 + step * BEAT / 2, Midi(chords[chord][pattern[step]] + 12), 0.35, 0.075,
                              Wave::Triangle, 0.1);
            pluck.fmRatio = 2.0;
            pluck.fmIndex = 0.8;
            pluck.fmDecay = 0.05;
            AddTone(track, pluck);
        }

        for (int beat = 0; beat < 4; ++beat)
        {
            const double tb = t0 + beat * BEAT;
            if (beat % 2 == 0)
            {
                Tone kick = Glide(tb, 130.0, 45.0, 0.3, 0.5, Wave::Sine, 0.12);
                kick.glide = 0.09;
                AddTone(track, kick);
            }
            else if (full)
            {
                Burst snare;
                snare.start = tb;
                snare.length = 0.2;
                snare.amp = 0.22;
                snare.env = {0.001, 0.06, 0.03};
                snare.lowpass = 6000.0;
                snare.highpass = 1200.0;
                snare.seed = seed++;
                AddBurst(track, snare);
                AddTone(track, Blip(tb, 210.0, 0.12, 0.12, Wave::Sine, 0.04));
            }
            for (int half = 0; half < 2; ++half)
            {
                Burst hat;
                hat.start = tb + half * BEAT / 2;
                hat.length = 0.06;
                // The hat between the beats is the louder one, which gives the rhythm its lift.
                hat.amp = half == 1 ? 0.09 : 0.05;
                hat.env = {0.0005, 0.018, 0.01};
                hat.lowpass = 16000.0;
                hat.highpass = 7000.0;
                hat.seed = seed++;
                AddBurst(track, hat);
            }
        }
    }

    // Sections are four bars long and counted from zero, so the melody enters at 8 s and 24 s.
    for (int section : {1, 3})
    {
        const double t0 = section * 4 * BAR;
        for (const Note& note : section == 1 ? phraseA : phraseB)
        {
            // The extra 0.3 s lets notes ring over their successors. The final note starts at 31 s
            // and lasts 1.3 s, so its tail wraps to the start of the loop.
            AddTone(track, Bell(t0 + note.beat * BEAT, Midi(note.note), note.length * BEAT + 0.3, 0.14, 0.35));
        }
    }
    // Runs after the wrapped tails are in, so the overlap at the loop's start counts towards the
    // peak.
    Normalise(track, 0.5);
    return track;
}

struct Clip
{
    // Becomes the output file's name, so it must be unique and valid as one.
    const char* name;
    std::function<Track()> make;
};

// Only lists the recipes; nothing is rendered until make is called. The lambdas that use the note
// frequencies capture them by value, since they run after this function has returned and
// references would dangle.
std::vector<Clip> Clips()
{
    const double c5 = Midi(72), e5 = Midi(76), g5 = Midi(79), a5 = Midi(81), c6 = Midi(84), e6 = Midi(88),
                 g6 = Midi(91), d5 = Midi(74), a4 = Midi(69);
    return {
        {"BGM", Music},
        {"TICKING_LOOP", TickingLoop},
        {"XP_BAR_FILL", XPBarFillLoop},
        {"double_xp", [=] { return Notes(0.34, {Blip(0, c5, 0.1, 0.5), Blip(0.08, g5, 0.1, 0.5), Blip(0.16, c6, 0.16, 0.5)}, 0.5, {Click(0)}); }},
        {"fill_xp", [] { return Notes(0.4, {Glide(0, 440, 1320, 0.36, 0.5, Wave::Triangle, 0.06)}, 0.5, {Click(0)}); }},
        {"SMASH", BallSmash},
        {"RING_SMASH", RingSmash},
        {"BALL_BOUNCE", BallBounce},
        {"BUTTON_POSITIVE", [=] { return Notes(0.18, {Blip(0, a5, 0.08, 0.5), Blip(0.05, e6, 0.12, 0.5)}, 0.5, {Click(0)}); }},
        {"BUTTON_NEGATIVE", [=] { return Notes(0.2, {Blip(0, e5, 0.09, 0.5), Blip(0.06, a4, 0.13, 0.5)}, 0.5, {Click(0)}); }},
        {"BUTTON_BACK", [] { return Notes(0.12, {Glide(0, 700, 420, 0.1, 0.5, Wave::Triangle, 0.03)}, 0.45, {Click(0)}); }},
        {"MENU_SELECT", [] { return Notes(0.1, {Blip(0, 1000, 0.09, 0.4, Wave::Sine, 0.025)}, 0.45, {Click(0, 0.35)}); }},
        {"MENU_CANCEL", [] { return Notes(0.16, {Glide(0, 520, 360, 0.15, 0.5, Wave::Triangle, 0.05)}, 0.45); }},
        {"AUDIO_SFX_POPUP_APPEARS",
         [] {
             Tone rise = Glide(0, 380, 1150, 0.3, 0.5, Wave::Sine, 0.12);
             // A slower attack than the usual 2 ms lets the sound swell in without a tap.
             rise.env.attack = 0.02;
             return Notes(0.32, {rise}, 0.45);
         }},
        {"AUDIO_SFX_PRESSED_STAR",
         [=] {
             return Notes(0.6, {Bell(0, c6, 0.4, 0.4), Bell(0.05, e6, 0.4, 0.4), Bell(0.1, g6, 0.4, 0.4),
                                Bell(0.15, Midi(96), 0.45, 0.4)},
                          0.5);
         }},
        {"AUDIO_SFX_NOT_NOW", [=] { return Notes(0.28, {Blip(0, g5, 0.12, 0.5, Wave::Triangle, 0.06), Blip(0.1, d5, 0.18, 0.5, Wave::Triangle, 0.07)}, 0.45); }},
        {"AUDIO_SFX_CONFIRM",
         [=] {
             return Notes(0.45, {Blip(0, c5, 0.1, 0.45), Blip(0.06, e5, 0.1, 0.45), Blip(0.12, g5, 0.1, 0.45),
                                 Bell(0.18, c6, 0.27, 0.45, 0.12)},
                          0.5);
         }},
        {"AUDIO_SFX_LEAVE_FEEDBACK", [=] { return Notes(0.65, {Bell(0, a5, 0.65, 0.5, 0.25), Bell(0.08, e6, 0.55, 0.3, 0.2)}, 0.45); }},
        {"AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED",
         [=] { return Notes(0.5, {Bell(0.01, c6, 0.49, 0.35, 0.2), Bell(0.01, e6, 0.49, 0.3, 0.2), Bell(0.01, g6, 0.49, 0.3, 0.2)}, 0.5, {Click(0, 0.5, 41)}); }},
        {"AUDIO_XP_AUDIO_BACK", [] { return Notes(0.13, {Glide(0, 560, 330, 0.12, 0.5, Wave::Triangle, 0.035)}, 0.45, {Click(0)}); }},
        {"AUDIO_XP_REROLL",
         [] {
             std::vector<Tone> ticks;
             const int steps[6] = {72, 74, 76, 79, 81, 84};
             for (int i = 0; i < 6; ++i)
             {
                 ticks.push_back(Blip(i * 0.045, Midi(steps[i]), 0.06, 0.45, Wave::Triangle, 0.02));
             }
             // The extra clicks fall on the fourth and sixth ticks: 3 * 0.045 is 0.135 and 5 *
             // 0.045 is 0.225.
             return Notes(0.36, ticks, 0.45, {Click(0), Click(0.135, 0.2, 9), Click(0.225, 0.2, 10)});
         }},
        {"AUDIO_XP_EQUIP_PRESSED", [] { return Notes(0.13, {Blip(0, 740, 0.12, 0.4), Blip(0, 1480, 0.08, 0.2, Wave::Sine, 0.02)}, 0.45, {Click(0)}); }},
        {"AUDIO_NO_THANKS", [=] { return Notes(0.24, {Glide(0, e5, c5, 0.23, 0.5, Wave::Triangle, 0.08)}, 0.45); }},
        {"GIFT_BOX_FALLS",
         [] {
             // A decay of 0 holds the whistle's level through the fall; only the release ends it.
             Tone whistle = Glide(0, 1200, 300, 0.45, 0.3, Wave::Sine, 0.0);
             whistle.glide = 0.45;
             whistle.env.release = 0.05;
             // The thud and the dust start at 0.45 s, just as the whistle's release reaches
             // silence, so the landing follows the fall without a gap.
             Tone thud = Glide(0.45, 160, 50, 0.25, 0.8, Wave::Sine, 0.07);
             Burst dust;
             dust.start = 0.45;
             dust.length = 0.2;
             dust.amp = 0.3;
             dust.env = {0.001, 0.04, 0.03};
             dust.lowpass = 2500.0;
             dust.seed = 51;
             return Notes(0.72, {whistle, thud}, 0.6, {dust});
         }},
        {"GIFT_BOX_SQUEEZE",
         [] {
             Tone squeeze = Glide(0, 300, 520, 0.4, 0.5, Wave::Warm, 0.0);
             squeeze.glide = 0.35;
             squeeze.vibratoRate = 18.0;
             squeeze.vibratoDepth = 30.0;
             // No decay, so the wobbling tone holds steady until the release begins at 0.32 s.
             squeeze.env = {0.02, 0.0, 0.08};
             return Notes(0.42, {squeeze}, 0.45);
         }},
    };
}

// Writes to a temporary file next to the target and renames it once complete, so a failed write
// leaves an earlier clip of that name untouched.
void Write(const std::filesystem::path& file, const Platform::PcmSound& sound)
{
    const std::vector<uint8_t> bytes = Platform::WavCodec::Encode(sound);
    const std::filesystem::path temporary = file.string() + ".tmp";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so the check must come after it to notice a full
        // disk. A file that could not be opened is caught by the same check.
        stream.close();
        if (!stream)
        {
            throw std::runtime_error(temporary.string() + ": cannot be written");
        }
    }
    // The stream is closed by now, which matters on Windows, where an open file generally cannot
    // be renamed.
    std::filesystem::rename(temporary, file);
}

} // namespace

// Returns 2 for wrong usage and 1 for a failure while working. The first failure stops the run,
// and clips already written stay in the folder.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " FOLDER\n";
        return 2;
    }
    try
    {
        const std::filesystem::path folder = argv[1];
        // A folder that already exists is not an error.
        std::filesystem::create_directories(folder);
        size_t bytes = 0;
        const std::vector<Clip> clips = Clips();
        for (const Clip& clip : clips)
        {
            Track track = clip.make();
            // Loops skip the fades, which would cut a dip into the sound at every repeat.
            if (!track.loop)
            {
                FadeEdges(track);
            }
            const Platform::PcmSound sound = ToPcm(track);
            Write(folder / (std::string(clip.name) + ".wav"), sound);
            // Two bytes for each 16-bit mono sample; the total leaves out the WAV headers.
            bytes += sound.samples.size() * 2;
        }
        std::cout << "sounds: " << clips.size() << " clips, " << bytes << " bytes -> " << folder.string() << "\n";
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
}
