#include "input/sources.h"

#include <algorithm>
#include <cmath>

#include "kernels/random.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NFunctionSource, NDataSource, 0);
VELMORA_IMPLEMENT_CLASS(NSinWaveFunction, NFunctionSource, 0);
VELMORA_IMPLEMENT_CLASS(NSquareWaveFunction, NFunctionSource, 0);
VELMORA_IMPLEMENT_CLASS(NTriangleWaveFunction, NFunctionSource, 0);
VELMORA_IMPLEMENT_CLASS(NSawToothFunction, NFunctionSource, 0);
VELMORA_IMPLEMENT_CLASS(NImpulseFunction, NFunctionSource, 0);
VELMORA_IMPLEMENT_CLASS(NImpulse2Function, NImpulseFunction, 0);
VELMORA_IMPLEMENT_CLASS(NNoiseSource, NDataSource, 0);
VELMORA_IMPLEMENT_CLASS(NUniformNoise, NNoiseSource, 0);
VELMORA_IMPLEMENT_CLASS(NGaussianNoise, NNoiseSource, 0);
VELMORA_IMPLEMENT_CLASS(NFunction, NMultiChannelStream, 0);
VELMORA_IMPLEMENT_CLASS(NNoise, NMultiChannelStream, 0);

namespace {

constexpr double kTwoPi = 6.2831854;
constexpr double kRandomScale = 1.0 / 32767.0;  // r x k lies in [0, 1]

void InvalidateOwner(NMultiChannelStream* stream) {
    if (stream) stream->InvalidateStream();
}

}  // namespace

// --- NFunctionSource ---

void NFunctionSource::Serialize(Archive& ar) {
    NDataSource::Serialize(ar);
    ar.Transfer(samplesPerCycle);
    ar.Transfer(phaseShift);
    ar.Transfer(amplitude);
    ar.Transfer(offset);
    // A cycle of no samples has no phase step.
    if (ar.IsLoading()) samplesPerCycle = std::max<std::uint32_t>(samplesPerCycle, 1);
}

void NFunctionSource::PrepareSource(NMultiChannelStream& stream) {
    NDataSource::PrepareSource(stream);
    // The first value is taken -shift/360 of a cycle in: ((360 - s) / 360) mod 1.
    const std::int64_t s = ((std::int64_t{phaseShift} % 360) + 360) % 360;
    position_ = static_cast<std::uint64_t>((360 - s) % 360) * samplesPerCycle;
}

double NFunctionSource::Phase() const {
    return static_cast<double>(position_) / (360.0 * samplesPerCycle);
}

void NFunctionSource::Advance() {
    position_ = (position_ + 360) % (std::uint64_t{360} * samplesPerCycle);
}

float NFunctionSource::NextValue() {
    output = static_cast<float>(ValueAt(Phase()));
    Advance();
    return output;
}

void NFunctionSource::SetSamples(std::uint32_t n) {
    samplesPerCycle = std::max<std::uint32_t>(n, 1);
    position_ %= std::uint64_t{360} * samplesPerCycle;
}

void NFunctionSource::CopyParameters(const NDataSource& from) {
    if (const auto* f = DynamicCast<NFunctionSource>(&from)) {
        offset = f->offset;
        samplesPerCycle = f->samplesPerCycle;
        amplitude = f->amplitude;
        phaseShift = f->phaseShift;
    }
}

void NFunctionSource::SetAmplitude(float a) {
    if (a == amplitude) return;
    amplitude = a;
    InvalidateOwner(owner);
}

void NFunctionSource::SetOffset(float c) {
    if (c == offset) return;
    offset = c;
    InvalidateOwner(owner);
}

void NFunctionSource::SetPhaseShift(std::int32_t degrees) {
    if (degrees == phaseShift) return;
    phaseShift = degrees;
    InvalidateOwner(owner);
}

// sin(2 pi p) A + C
double NSinWaveFunction::ValueAt(double p) const {
    return std::sin(kTwoPi * p) * amplitude + offset;
}

// A + C in the first half of the cycle, C - A in the second.
double NSquareWaveFunction::ValueAt(double p) const {
    return p < 0.5 ? double{amplitude} + offset : double{offset} - amplitude;
}

// ((p - 0.25) rising, (0.75 - p) falling) x 4 A + C
double NTriangleWaveFunction::ValueAt(double p) const {
    return (p < 0.5 ? p - 0.25 : 0.75 - p) * amplitude * 4.0 + offset;
}

// (p - 0.5) x 2 A + C
double NSawToothFunction::ValueAt(double p) const {
    return (p - 0.5) * amplitude * 2.0 + offset;
}

void NImpulseFunction::PrepareSource(NMultiChannelStream& stream) {
    NFunctionSource::PrepareSource(stream);
    // phase / increment, whole: the sample index within the cycle.
    counter_ = static_cast<std::uint32_t>(position_ / 360);
    if (counter_ >= samplesPerCycle) counter_ = 0;
}

void NImpulseFunction::Advance() {
    NFunctionSource::Advance();
    if (++counter_ >= samplesPerCycle) counter_ = 0;
}

// A + C at the start of the cycle, else 0.
double NImpulseFunction::ValueAt(double) const {
    return counter_ == 0 ? double{amplitude} + offset : 0.0;
}

// A + C at the start, -(A + C) half way (samples per cycle / 2, whole), else 0.
double NImpulse2Function::ValueAt(double) const {
    if (counter_ == 0) return double{amplitude} + offset;
    if (counter_ == samplesPerCycle / 2) return -(double{amplitude} + offset);
    return 0.0;
}

// --- NNoiseSource ---

void NNoiseSource::Serialize(Archive& ar) {
    NDataSource::Serialize(ar);
    ar.Transfer(variance);
    ar.Transfer(mean);
}

void NNoiseSource::CopyParameters(const NDataSource& from) {
    if (const auto* n = DynamicCast<NNoiseSource>(&from)) {
        mean = n->mean;
        variance = n->variance;
    }
}

void NNoiseSource::SetMean(float m) {
    if (m == mean) return;
    mean = m;
    InvalidateOwner(owner);
}

void NNoiseSource::SetVariance(float v) {
    if (v == variance) return;
    variance = v;
    InvalidateOwner(owner);
}

// sqrt(3 variance) (r k - 0.5) + mean; a negative variance counts as 0.
float NUniformNoise::NextValue() {
    const std::int32_t r = ProcessGenerator().NextRaw();
    const double spread = std::sqrt(std::max(0.0, double{variance} * 3.0));
    output = static_cast<float>(spread * (r * kRandomScale - 0.5) + mean);
    return output;
}

// cos(2 pi r2 k) sqrt(-2 ln(r1 k)) variance + mean; r1 = 0 counts as 1, so
// the logarithm is never taken of 0.
float NGaussianNoise::NextValue() {
    std::int32_t r1 = ProcessGenerator().NextRaw();
    const std::int32_t r2 = ProcessGenerator().NextRaw();
    if (r1 == 0) r1 = 1;
    const double radius = std::sqrt(-2.0 * std::log(r1 * kRandomScale));
    output = static_cast<float>(std::cos(r2 * kRandomScale * kTwoPi) * radius * variance + mean);
    return output;
}

// --- NFunction and NNoise ---

NObject* NFunction::OnCreate() {
    length = 8;
    return NMultiChannelStream::OnCreate();
}

void NFunction::SetLength(std::uint32_t n) {
    NMultiChannelStream::SetLength(n);
    // Each channel renders one period over the whole stream.
    for (NDataSource* s : ChannelSources())
        if (s) s->SetSamples(length);
    InvalidateStream();
}

void NFunction::InitialParameters(NDataSource& source) {
    if (auto* f = DynamicCast<NFunctionSource>(&source)) {
        f->amplitude = 1.0f;
        f->offset = 0.0f;
        f->phaseShift = 0;
        f->SetSamples(length);
    }
}

NObject* NNoise::OnCreate() {
    length = 1000;
    return NMultiChannelStream::OnCreate();
}

void NNoise::SetLength(std::uint32_t n) {
    NMultiChannelStream::SetLength(n);
    InvalidateStream();
}

void NNoise::InitialParameters(NDataSource& source) {
    if (auto* n = DynamicCast<NNoiseSource>(&source)) {
        n->mean = 0.0f;
        n->variance = 0.1f;
    }
}

}  // namespace velmora
