// Signal and noise sources, and the two streams made of them: "Function Input"
// and "Noise Input".
#pragma once

#include <cstdint>

#include "input/stream_input.h"

namespace velmora {

// A periodic waveform. Its position in the cycle is kept exactly, as a count of
// 1/(360 x samples per cycle) steps, so that no rounding ever drifts a period.
class NFunctionSource : public NDataSource {
    VELMORA_DECLARE_CLASS()
public:
    std::uint32_t samplesPerCycle = 1;  // at least 1
    std::int32_t phaseShift = 0;        // degrees
    float amplitude = 1.0f;
    float offset = 1.0f;

    void Serialize(Archive& ar) override;
    void PrepareSource(NMultiChannelStream& stream) override;
    float NextValue() override;
    void SetSamples(std::uint32_t n) override;
    void CopyParameters(const NDataSource& from) override;

    virtual void Advance();
    // The phase in [0, 1).
    double Phase() const;

    // The stream is rendered again when a value changes.
    void SetAmplitude(float a);
    void SetOffset(float c);
    void SetPhaseShift(std::int32_t degrees);

protected:
    virtual double ValueAt(double /*phase*/) const { return 0.0; }
    std::uint64_t position_ = 0;  // phase = position / (360 x samples per cycle)
};

class NSinWaveFunction : public NFunctionSource {
    VELMORA_DECLARE_CLASS()
protected:
    double ValueAt(double phase) const override;
};

class NSquareWaveFunction : public NFunctionSource {
    VELMORA_DECLARE_CLASS()
protected:
    double ValueAt(double phase) const override;
};

class NTriangleWaveFunction : public NFunctionSource {
    VELMORA_DECLARE_CLASS()
protected:
    double ValueAt(double phase) const override;
};

class NSawToothFunction : public NFunctionSource {
    VELMORA_DECLARE_CLASS()
protected:
    double ValueAt(double phase) const override;
};

class NImpulseFunction : public NFunctionSource {
    VELMORA_DECLARE_CLASS()
public:
    void PrepareSource(NMultiChannelStream& stream) override;
    void Advance() override;

protected:
    double ValueAt(double phase) const override;
    std::uint32_t counter_ = 0;  // sample index within the cycle
};

class NImpulse2Function : public NImpulseFunction {
    VELMORA_DECLARE_CLASS()
protected:
    double ValueAt(double phase) const override;
};

class NNoiseSource : public NDataSource {
    VELMORA_DECLARE_CLASS()
public:
    float variance = 0.0f;  // never below 0 in use
    float mean = 0.0f;

    void Serialize(Archive& ar) override;
    void CopyParameters(const NDataSource& from) override;
    void SetMean(float m);
    void SetVariance(float v);
};

class NUniformNoise : public NNoiseSource {
    VELMORA_DECLARE_CLASS()
public:
    float NextValue() override;
};

class NGaussianNoise : public NNoiseSource {
    VELMORA_DECLARE_CLASS()
public:
    float NextValue() override;
};

class NFunction : public NMultiChannelStream {
    VELMORA_DECLARE_CLASS()
public:
    NObject* OnCreate() override;
    void SetLength(std::uint32_t n) override;
    const ClassRecord& DefaultSourceClass() const override { return NSinWaveFunction::classRecord; }
    void InitialParameters(NDataSource& source) override;
};

class NNoise : public NMultiChannelStream {
    VELMORA_DECLARE_CLASS()
public:
    NObject* OnCreate() override;
    void SetLength(std::uint32_t n) override;
    const ClassRecord& DefaultSourceClass() const override { return NUniformNoise::classRecord; }
    void InitialParameters(NDataSource& source) override;
};

}  // namespace velmora
