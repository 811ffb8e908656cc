/*
 * Renders a named sound by mixing layers into one buffer and converting the result to 16-bit
 * samples. SynthesiseSound looks the name up in the Recipes table, sizes an FBuffer for the chosen
 * set and calls the row's build function, which adds tones, noise and strikes on top of each
 * other. Finish then scales the mix to a fixed peak, so layer levels matter only relative to one
 * another. It has to run last, because its gain depends on the whole mix. Nothing carries over
 * from one sound to the next.
 */
#include "SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr double Pi = 3.14159265358979323846;
constexpr int PrototypeRateHz = 44100;
constexpr int ConsolidationRateHz = 48000;
constexpr double PeakLevel = 0.7;        // about -3 dBFS: headroom for several sounds mixed at once
constexpr double FadeInSeconds = 0.001;  // removes the step at the first sample
constexpr double FadeOutSeconds = 0.008; // removes the step at the last sample

// How a layer's level moves over its own span.
enum class EShape
{
	Percussive, // linear attack, then exponential decay with DecayTau, then a linear release at the end
	Bell,       // sin^2 over the whole span: swells and fades (whooshes)
};

// Times count from the layer's own start, not from the start of the sound.
struct FEnvelope
{
	EShape Shape = EShape::Percussive;
	double AttackSeconds = 0.002;
	double DecayTauSeconds = 0.0; // 0 keeps the level after the attack
	double ReleaseSeconds = 0.01;
};

// A mono float buffer with the time helpers every layer uses.
class FBuffer
{
public:
	// Rounds to a whole number of samples and fills them with silence, so layers can simply be
	// added. A 0.16 s sound at 48000 Hz gets 7680 samples.
	FBuffer(int InRateHz, double DurationSeconds)
		: RateHz(InRateHz)
		, Samples(static_cast<size_t>(std::lround(DurationSeconds * InRateHz)), 0.0)
	{
	}

	int RateHz = 0;
	std::vector<double> Samples;

	// Sample range of [StartSeconds, StartSeconds + SpanSeconds), clipped to the buffer.
	void GetRange(double StartSeconds, double SpanSeconds, size_t& OutFirst, size_t& OutEnd) const
	{
		// A negative start is clamped before the cast, because converting a negative double to
		// size_t is undefined. A span of zero, or one that starts past the buffer, gives an empty
		// range and the caller's loop does nothing. A start of 0.25 s at 44100 Hz gives sample
		// 11025.
		const double First = std::max(0.0, StartSeconds * RateHz);
		const double End = std::max(First, (StartSeconds + SpanSeconds) * RateHz);
		OutFirst = std::min(Samples.size(), static_cast<size_t>(First));
		OutEnd = std::min(Samples.size(), static_cast<size_t>(End));
	}
};

// Gain at Time seconds into a layer that lasts Span seconds. Percussive(0.002, 0.04) over 0.16 s
// gives 0.5 at 1 ms and about 0.37 at 42 ms, one decay time after the attack.
double EvaluateEnvelope(const FEnvelope& Envelope, double Time, double Span)
{
	if (Envelope.Shape == EShape::Bell)
	{
		const double Phase = std::sin(Pi * std::clamp(Time / Span, 0.0, 1.0));
		return Phase * Phase;
	}
	double Level = 1.0;
	if (Envelope.AttackSeconds > 0.0 && Time < Envelope.AttackSeconds)
	{
		Level = Time / Envelope.AttackSeconds;
	}
	else if (Envelope.DecayTauSeconds > 0.0)
	{
		// Decay counts from the end of the attack, so the level is 1 where the two meet and does
		// not jump.
		Level = std::exp(-(Time - Envelope.AttackSeconds) / Envelope.DecayTauSeconds);
	}
	const double Left = Span - Time;
	if (Envelope.ReleaseSeconds > 0.0 && Left < Envelope.ReleaseSeconds)
	{
		// Multiplies what the attack or decay left, so the layer reaches silence at Span even if
		// its decay is still audible.
		Level *= std::max(0.0, Left / Envelope.ReleaseSeconds);
	}
	return Level;
}

// Frequency at Time of an exponential glide from StartHz to EndHz over Span.
double GlideHz(double StartHz, double EndHz, double Time, double Span)
{
	// Both frequencies must be above zero for the ratio to work. Equal times cover equal musical
	// intervals: a glide from 180 to 300 Hz passes about 232 Hz halfway, not 240.
	const double Fraction = std::clamp(Time / Span, 0.0, 1.0);
	return StartHz * std::pow(EndHz / StartHz, Fraction);
}

// A tone with harmonics (Harmonics[k] is the level of harmonic k + 1) gliding from StartHz to EndHz.
// VibratoHz / VibratoDepth wobble the pitch (a depth of 0.03 is +-3 %).
struct FTone
{
	double StartSeconds = 0.0;
	double SpanSeconds = 0.1;
	double StartHz = 440.0;
	double EndHz = 440.0;
	double Level = 1.0;
	FEnvelope Envelope;
	std::vector<double> Harmonics = {1.0};
	double VibratoHz = 0.0;
	double VibratoDepth = 0.0;
};

// Mixes the tone in sample by sample. The phase is summed from the current frequency; computing it
// as frequency times time would give the wrong pitch during a glide or vibrato.
void AddTone(FBuffer& Buffer, const FTone& Tone)
{
	size_t First = 0;
	size_t End = 0;
	Buffer.GetRange(Tone.StartSeconds, Tone.SpanSeconds, First, End);
	double Phase = 0.0;
	const double Nyquist = Buffer.RateHz * 0.5;
	for (size_t Index = First; Index < End; ++Index)
	{
		const double Time = static_cast<double>(Index - First) / Buffer.RateHz;
		double Hz = GlideHz(Tone.StartHz, Tone.EndHz, Time, Tone.SpanSeconds);
		if (Tone.VibratoDepth > 0.0)
		{
			Hz *= 1.0 + Tone.VibratoDepth * std::sin(2.0 * Pi * Tone.VibratoHz * Time);
		}
		double Value = 0.0;
		for (size_t Harmonic = 0; Harmonic < Tone.Harmonics.size(); ++Harmonic)
		{
			const double Multiple = static_cast<double>(Harmonic + 1);
			// A harmonic at or above half the sample rate would fold back as a false lower tone,
			// so it is left out. The test runs per sample because the frequency moves.
			if (Hz * Multiple < Nyquist)
			{
				Value += Tone.Harmonics[Harmonic] * std::sin(Phase * Multiple);
			}
		}
		Buffer.Samples[Index] += Tone.Level * EvaluateEnvelope(Tone.Envelope, Time, Tone.SpanSeconds) * Value;
		// Advanced after use, so the sine starts from zero at the layer's first sample.
		Phase += 2.0 * Pi * Hz / Buffer.RateHz;
		// Keeps the sine's argument small for precision. Dropping whole turns is inaudible,
		// because each harmonic multiplies the phase by a whole number.
		if (Phase > 2.0 * Pi * 1024.0)
		{
			Phase = std::fmod(Phase, 2.0 * Pi);
		}
	}
}

// Seeded white noise: the stream step of a classic 32-bit linear congruential generator.
class FNoise
{
public:
	explicit FNoise(uint32_t InSeed)
		: State(InSeed)
	{
	}
	double Next()
	{
		State = State * 1664525u + 1013904223u;
		// The low 8 bits are dropped, as they repeat with short periods in this kind of generator.
		// The other 24 bits divided by 2^23 run from 0 to just below 2, so the result lies in [-1,
		// 1).
		return static_cast<double>(State >> 8) / static_cast<double>(1u << 23) - 1.0;
	}

private:
	uint32_t State = 1;
};

// Noise through a low-pass and a high-pass one-pole filter (0 Hz switches a filter off), or through a resonant
// band-pass whose centre moves along CentreHz (points spread evenly over the span, exponential in between).
struct FNoiseLayer
{
	double StartSeconds = 0.0;
	double SpanSeconds = 0.1;
	double Level = 1.0;
	FEnvelope Envelope;
	uint32_t Seed = 1;
	double LowPassHz = 0.0;
	double HighPassHz = 0.0;
	std::vector<double> CentreHz; // empty: no band-pass
	double BandQ = 2.0;
};

// The share of the gap to its input that the filter closes per sample. A 650 Hz cutoff at 48000 Hz
// gives about 0.08; a higher cutoff follows the input faster.
double OnePoleCoefficient(double CutoffHz, int RateHz)
{
	return 1.0 - std::exp(-2.0 * Pi * CutoffHz / RateHz);
}

// Points must not be empty, which AddNoise checks before calling. For {400, 2400, 900} a fraction
// of 0.25 is position 0.5, halfway between the first two points: 400 * sqrt(6), about 980 Hz.
double CentreAt(const std::vector<double>& Points, double Fraction)
{
	if (Points.size() == 1)
	{
		return Points[0];
	}
	const double Position = std::clamp(Fraction, 0.0, 1.0) * static_cast<double>(Points.size() - 1);
	// At fraction 1 the position is the last point, which has no right neighbour, so the last pair
	// is used with Local at 1. The single point returns earlier because size - 2 would wrap round.
	const size_t Left = std::min(Points.size() - 2, static_cast<size_t>(Position));
	const double Local = Position - static_cast<double>(Left);
	return Points[Left] * std::pow(Points[Left + 1] / Points[Left], Local);
}

// Runs seeded noise through the filters in series and mixes it in under the envelope. The
// generator and filter memory are local, so a layer yields the same samples whatever was added
// before it.
void AddNoise(FBuffer& Buffer, const FNoiseLayer& Layer)
{
	size_t First = 0;
	size_t End = 0;
	Buffer.GetRange(Layer.StartSeconds, Layer.SpanSeconds, First, End);
	FNoise Noise(Layer.Seed);
	double LowState = 0.0;
	double HighState = 0.0;
	double X1 = 0.0;
	double X2 = 0.0;
	double Y1 = 0.0;
	double Y2 = 0.0;
	// The neutral values switch a filter off without a branch in the loop: 1 makes LowState equal
	// to its input, and 0 leaves HighState at zero, so nothing is subtracted.
	const double LowCoefficient = Layer.LowPassHz > 0.0 ? OnePoleCoefficient(Layer.LowPassHz, Buffer.RateHz) : 1.0;
	const double HighCoefficient = Layer.HighPassHz > 0.0 ? OnePoleCoefficient(Layer.HighPassHz, Buffer.RateHz) : 0.0;
	for (size_t Index = First; Index < End; ++Index)
	{
		const double Time = static_cast<double>(Index - First) / Buffer.RateHz;
		double Value = Noise.Next();
		LowState += LowCoefficient * (Value - LowState);
		Value = LowState;
		// HighState follows the slow part of the signal; subtracting it leaves the fast part,
		// which makes the high-pass.
		HighState += HighCoefficient * (Value - HighState);
		Value -= HighState;
		if (!Layer.CentreHz.empty())
		{
			// Band-pass biquad with 0 dB peak gain, coefficients recomputed as the centre moves.
			const double Centre = CentreAt(Layer.CentreHz, Time / Layer.SpanSeconds);
			const double Omega = 2.0 * Pi * Centre / Buffer.RateHz;
			// A larger BandQ narrows the band. Less of the noise then gets through, so band-passed
			// layers need higher levels to be heard beside others.
			const double Alpha = std::sin(Omega) / (2.0 * Layer.BandQ);
			const double A0 = 1.0 + Alpha;
			const double Output = (Alpha * Value - Alpha * X2 + 2.0 * std::cos(Omega) * Y1 - (1.0 - Alpha) * Y2) / A0;
			// The older value moves first; in the other order it would be overwritten before it is
			// saved.
			X2 = X1;
			X1 = Value;
			Y2 = Y1;
			Y1 = Output;
			Value = Output;
		}
		Buffer.Samples[Index] += Layer.Level * EvaluateEnvelope(Layer.Envelope, Time, Layer.SpanSeconds) * Value;
	}
}

FEnvelope Percussive(double AttackSeconds, double DecayTauSeconds, double ReleaseSeconds = 0.01)
{
	return FEnvelope{EShape::Percussive, AttackSeconds, DecayTauSeconds, ReleaseSeconds};
}

FEnvelope Bell()
{
	// The zero times are never read, as EvaluateEnvelope returns early for this shape.
	return FEnvelope{EShape::Bell, 0.0, 0.0, 0.0};
}

// A struck metal object: partials at the given frequencies, each quieter and shorter than the one before.
void AddStrike(FBuffer& Buffer, double StartSeconds, double SpanSeconds, const std::vector<double>& PartialsHz,
	double Level, double FirstTauSeconds)
{
	// A strike of level 0.22 and decay time 0.09 s gives its first three partials levels of 0.22,
	// 0.154 and 0.108 and decay times of 0.09, 0.065 and 0.047 s.
	double PartialLevel = Level;
	double Tau = FirstTauSeconds;
	for (const double Hz : PartialsHz)
	{
		FTone Tone;
		Tone.StartSeconds = StartSeconds;
		Tone.SpanSeconds = SpanSeconds;
		Tone.StartHz = Hz;
		Tone.EndHz = Hz;
		Tone.Level = PartialLevel;
		Tone.Envelope = Percussive(0.001, Tau);
		AddTone(Buffer, Tone);
		PartialLevel *= 0.7;
		Tau *= 0.72;
	}
}

FTone MakeTone(double StartSeconds, double SpanSeconds, double StartHz, double EndHz, double Level,
	const FEnvelope& Envelope, std::vector<double> Harmonics = {1.0})
{
	// Vibrato stays off; a recipe that wants it sets the two fields on the result before AddTone.
	FTone Tone;
	Tone.StartSeconds = StartSeconds;
	Tone.SpanSeconds = SpanSeconds;
	Tone.StartHz = StartHz;
	Tone.EndHz = EndHz;
	Tone.Level = Level;
	Tone.Envelope = Envelope;
	Tone.Harmonics = std::move(Harmonics);
	return Tone;
}

FNoiseLayer MakeNoise(double StartSeconds, double SpanSeconds, double Level, const FEnvelope& Envelope, uint32_t Seed,
	double LowPassHz, double HighPassHz)
{
	// CentreHz stays empty, so there is no band-pass until a recipe fills it in.
	FNoiseLayer Layer;
	Layer.StartSeconds = StartSeconds;
	Layer.SpanSeconds = SpanSeconds;
	Layer.Level = Level;
	Layer.Envelope = Envelope;
	Layer.Seed = Seed;
	Layer.LowPassHz = LowPassHz;
	Layer.HighPassHz = HighPassHz;
	return Layer;
}

// The recipes. Rich is the "Consolidation" flavour; the plain one is a simpler tone of the same character.

void BuildStep(FBuffer& Buffer, bool bRich)
{
	// Taken from the buffer, so full-length layers fit whichever duration the table gives for the
	// set.
	const double Span = static_cast<double>(Buffer.Samples.size()) / Buffer.RateHz;
	if (bRich)
	{
		AddTone(Buffer, MakeTone(0.0, Span, 92.0, 48.0, 1.0, Percussive(0.002, 0.04)));
		// Each layer of a sound has its own seed. A shared seed would repeat the same noise and
		// only reinforce it.
		AddNoise(Buffer, MakeNoise(0.0, Span, 0.55, Percussive(0.001, 0.022), 11u, 650.0, 60.0));
		AddNoise(Buffer, MakeNoise(0.0, 0.03, 0.12, Percussive(0.0005, 0.004, 0.002), 12u, 0.0, 2500.0));
	}
	else
	{
		AddTone(Buffer, MakeTone(0.0, Span, 115.0, 70.0, 1.0, Percussive(0.002, 0.035), {1.0, 0.2}));
	}
}

void BuildLand(FBuffer& Buffer, bool bRich)
{
	const double Span = static_cast<double>(Buffer.Samples.size()) / Buffer.RateHz;
	if (bRich)
	{
		AddTone(Buffer, MakeTone(0.0, Span, 72.0, 31.0, 1.0, Percussive(0.003, 0.12, 0.05)));
		AddNoise(Buffer, MakeNoise(0.0, Span, 0.7, Percussive(0.001, 0.06, 0.05), 21u, 800.0, 40.0));
		// Starts 4 ms late and is shorter by the same amount, so its release still ends with the
		// buffer.
		AddStrike(Buffer, 0.004, Span - 0.004, {243.0, 377.0, 611.0}, 0.22, 0.09);
	}
	else
	{
		AddTone(Buffer, MakeTone(0.0, Span, 84.0, 40.0, 1.0, Percussive(0.003, 0.1, 0.04), {1.0, 0.3, 0.1}));
	}
}

void BuildServo(FBuffer& Buffer, bool bRich)
{
	// Both versions pass a decay time of 0, which holds the level between attack and release like
	// a running motor.
	const double Span = static_cast<double>(Buffer.Samples.size()) / Buffer.RateHz;
	if (bRich)
	{
		// A small motor: a band-limited sawtooth gliding up with a fast wobble, softened by a low-pass.
		FTone Motor = MakeTone(0.0, Span, 180.0, 300.0, 0.8, Percussive(0.03, 0.0, 0.06),
			{1.0, 0.5, 0.33, 0.25, 0.2, 0.16, 0.14, 0.12});
		Motor.VibratoHz = 28.0;
		Motor.VibratoDepth = 0.03;
		AddTone(Buffer, Motor);
		AddNoise(Buffer, MakeNoise(0.0, Span, 0.15, Percussive(0.03, 0.0, 0.06), 31u, 3000.0, 900.0));
	}
	else
	{
		// A triangle-like tone: odd harmonics falling off with the square of their number.
		AddTone(Buffer,
			MakeTone(0.0, Span, 240.0, 240.0, 0.8, Percussive(0.02, 0.0, 0.05), {1.0, 0.0, 0.11, 0.0, 0.04}));
	}
}

void BuildShot(FBuffer& Buffer, bool bRich)
{
	const double Span = static_cast<double>(Buffer.Samples.size()) / Buffer.RateHz;
	if (bRich)
	{
		// Falls about three octaves over the sound, passing roughly 629 Hz halfway.
		AddTone(Buffer, MakeTone(0.0, Span, 1800.0, 220.0, 0.8, Percussive(0.001, 0.06), {1.0, 0.3}));
		AddTone(Buffer, MakeTone(0.0, Span, 130.0, 90.0, 0.5, Percussive(0.001, 0.04)));
		AddNoise(Buffer, MakeNoise(0.0, 0.05, 0.45, Percussive(0.0005, 0.006, 0.004), 41u, 6000.0, 400.0));
	}
	else
	{
		AddTone(Buffer, MakeTone(0.0, Span, 1200.0, 300.0, 1.0, Percussive(0.001, 0.05), {1.0, 0.0, 0.33}));
	}
}

void BuildHeat(FBuffer& Buffer, bool bRich)
{
	const double Span = static_cast<double>(Buffer.Samples.size()) / Buffer.RateHz;
	if (bRich)
	{
		// Two falling warning beeps over a venting hiss.
		AddTone(Buffer, MakeTone(0.0, 0.18, 988.0, 988.0, 0.6, Percussive(0.005, 0.0, 0.025), {1.0, 0.25}));
		// Beep times are fixed, not derived from Span. This one ends at 0.42 s of the table's 0.62
		// s; a duration below that would cut off its release.
		AddTone(Buffer, MakeTone(0.24, 0.18, 740.0, 740.0, 0.6, Percussive(0.005, 0.0, 0.025), {1.0, 0.25}));
		AddNoise(Buffer, MakeNoise(0.0, Span, 0.18, Percussive(0.02, 0.25, 0.08), 51u, 9000.0, 2000.0));
	}
	else
	{
		AddTone(Buffer, MakeTone(0.0, 0.2, 880.0, 880.0, 0.7, Percussive(0.005, 0.0, 0.03)));
		AddTone(Buffer, MakeTone(0.25, 0.2, 660.0, 660.0, 0.7, Percussive(0.005, 0.0, 0.03)));
	}
}

void BuildImpact(FBuffer& Buffer, bool bRich)
{
	const double Span = static_cast<double>(Buffer.Samples.size()) / Buffer.RateHz;
	if (bRich)
	{
		AddNoise(Buffer, MakeNoise(0.0, 0.08, 0.6, Percussive(0.0005, 0.015, 0.01), 61u, 3000.0, 80.0));
		AddStrike(Buffer, 0.0, Span, {170.0, 419.0, 733.0, 1130.0}, 0.6, 0.12);
		AddTone(Buffer, MakeTone(0.0, Span, 80.0, 50.0, 0.5, Percussive(0.001, 0.05)));
	}
	else
	{
		AddStrike(Buffer, 0.0, Span, {300.0, 450.0}, 0.8, 0.07);
		AddNoise(Buffer, MakeNoise(0.0, 0.03, 0.3, Percussive(0.0005, 0.008, 0.005), 62u, 4000.0, 0.0));
	}
}

void BuildDash(FBuffer& Buffer, bool bRich)
{
	const double Span = static_cast<double>(Buffer.Samples.size()) / Buffer.RateHz;
	// The level counts only against other layers. In the plain version the whoosh is alone, so
	// Finish scales it away.
	FNoiseLayer Whoosh = MakeNoise(0.0, Span, 2.2, Bell(), 71u, 0.0, 0.0);
	if (bRich)
	{
		// The centre climbs for the first half and falls for the second, so it is highest just as
		// the bell envelope peaks.
		Whoosh.CentreHz = {400.0, 2400.0, 900.0};
		Whoosh.BandQ = 2.5;
		AddNoise(Buffer, Whoosh);
		AddTone(Buffer, MakeTone(0.0, Span, 62.0, 55.0, 0.3, Percussive(0.01, 0.15, 0.05)));
	}
	else
	{
		Whoosh.CentreHz = {1200.0};
		Whoosh.BandQ = 3.0;
		AddNoise(Buffer, Whoosh);
	}
}

void BuildMelee(FBuffer& Buffer, bool bRich)
{
	const double Span = static_cast<double>(Buffer.Samples.size()) / Buffer.RateHz;
	FNoiseLayer Swing = MakeNoise(0.0, 0.11, 1.6, Bell(), 81u, 0.0, 0.0);
	if (bRich)
	{
		Swing.CentreHz = {700.0, 1800.0};
		AddNoise(Buffer, Swing);
		// Begins while the swing, which lasts until 0.11 s, is fading, so the two overlap by 20
		// ms.
		AddStrike(Buffer, 0.09, Span - 0.09, {587.0, 931.0, 1508.0, 2210.0}, 0.55, 0.1);
		AddNoise(Buffer, MakeNoise(0.09, 0.02, 0.25, Percussive(0.0005, 0.004, 0.004), 82u, 0.0, 1500.0));
	}
	else
	{
		Swing.CentreHz = {1000.0};
		AddNoise(Buffer, Swing);
		AddStrike(Buffer, 0.06, Span - 0.06, {523.0, 785.0}, 0.6, 0.08);
	}
}

using FBuildFunction = void (*)(FBuffer&, bool);

// Ties a name to its durations, priority and build function. GetSoundNames and SynthesiseSound
// both read the same table, so a new row adds the sound to both sets.
struct FRecipe
{
	const char* Name;
	double PrototypeSeconds;
	double ConsolidationSeconds;
	float Priority; // footsteps and the servo give way first; alerts and hits last
	FBuildFunction Build;
};

// clang-format off
const FRecipe Recipes[] = {
	{"Step",   0.12, 0.16, 0.6f, BuildStep},
	{"Land",   0.40, 0.50, 1.0f, BuildLand},
	{"Servo",  0.20, 0.28, 0.4f, BuildServo},
	{"Shot",   0.18, 0.24, 1.2f, BuildShot},
	{"Heat",   0.50, 0.62, 1.6f, BuildHeat},
	{"Impact", 0.25, 0.32, 1.4f, BuildImpact},
	{"Dash",   0.30, 0.38, 1.1f, BuildDash},
	{"Melee",  0.26, 0.34, 1.2f, BuildMelee},
};
// clang-format on

std::vector<int16_t> Finish(FBuffer& Buffer)
{
	double Peak = 0.0;
	for (const double Value : Buffer.Samples)
	{
		Peak = std::max(Peak, std::fabs(Value));
	}
	// A silent buffer gets gain 0 instead of a division by zero. A peak of 1.4 gives a gain of
	// 0.5.
	const double Gain = Peak > 0.0 ? PeakLevel / Peak : 0.0;
	const size_t Count = Buffer.Samples.size();
	// Rounded down to whole samples: 44 in and 352 out at 44100 Hz, 48 and 384 at 48000 Hz.
	const size_t FadeIn = static_cast<size_t>(FadeInSeconds * Buffer.RateHz);
	const size_t FadeOut = static_cast<size_t>(FadeOutSeconds * Buffer.RateHz);
	std::vector<int16_t> Result(Count, 0);
	for (size_t Index = 0; Index < Count; ++Index)
	{
		double Value = Buffer.Samples[Index] * Gain;
		if (Index < FadeIn)
		{
			Value *= static_cast<double>(Index) / static_cast<double>(FadeIn);
		}
		// Counts the samples after this one, so the last is multiplied by exactly 0. An empty
		// buffer never gets here, so Count - 1 cannot wrap.
		const size_t Left = Count - 1 - Index;
		if (Left < FadeOut)
		{
			Value *= static_cast<double>(Left) / static_cast<double>(FadeOut);
		}
		// Scaling by 32767 keeps +1.0 within int16_t. After the gain, the loudest possible sample
		// is about 22937.
		Result[Index] = static_cast<int16_t>(std::lround(std::clamp(Value, -1.0, 1.0) * 32767.0));
	}
	return Result;
}
} // namespace

const std::vector<std::string>& GetSoundNames()
{
	// Built on the first call and kept until the program ends, so the returned reference stays
	// valid. The order is that of the table.
	static const std::vector<std::string> Names = []()
	{
		std::vector<std::string> Result;
		for (const FRecipe& Recipe : Recipes)
		{
			Result.emplace_back(Recipe.Name);
		}
		return Result;
	}();
	return Names;
}

bool SynthesiseSound(const std::string& Name, ESoundSet Set, FSynthSound& OutSound)
{
	for (const FRecipe& Recipe : Recipes)
	{
		if (Name != Recipe.Name)
		{
			continue;
		}
		const bool bRich = Set == ESoundSet::Consolidation;
		const int RateHz = bRich ? ConsolidationRateHz : PrototypeRateHz;
		// OutSound is written only from here on, after a match, so an unknown name leaves it as it
		// was.
		FBuffer Buffer(RateHz, bRich ? Recipe.ConsolidationSeconds : Recipe.PrototypeSeconds);
		Recipe.Build(Buffer, bRich);
		OutSound.Name = Recipe.Name;
		OutSound.SampleRateHz = RateHz;
		OutSound.Priority = Recipe.Priority;
		OutSound.Samples = Finish(Buffer);
		return true;
	}
	return false;
}
