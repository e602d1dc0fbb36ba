// Wall-clock time in whole seconds, behind an interface so that tests can move it.
#pragma once

#include <cstdint>

namespace velmora {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowSeconds() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t NowSeconds() const override;
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t start = 0) : now_(start) {}
    std::int64_t NowSeconds() const override { return now_; }
    void Advance(std::int64_t seconds) { now_ += seconds; }

private:
    std::int64_t now_;
};

}  // namespace velmora
