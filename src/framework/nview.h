// NView: an object with a place on the breadboard. NImageView: one drawn as an icon.
#pragma once

#include <cstdint>

#include "framework/nobject.h"
#include "framework/verdict.h"

namespace velmora {

class NView : public NObject {
    VELMORA_DECLARE_CLASS()
public:
    // Absolute breadboard rectangle; it covers the icon in its bottom-left
    // corner and grows up and to the right over stacked children.
    Rect rect;

    void Serialize(Archive& ar) override;
    void Detach() override;
    NObject* HitTest(Point p, const NObject* exclude) override;
    void Invalidate() override;
    void RecalcBounds() override;
    void Describe(Description& out) const override;

    virtual Size GetSize() const { return {}; }

    // Moves this object and every descendant view by the offset.
    void MoveBy(std::int32_t dx, std::int32_t dy);
    // Relative to a parent view the point counts from the parent's bottom-left
    // corner with y upward; otherwise it is the new top-left corner.
    void MoveTo(Point p);

    // The icon-sized rectangle anchored at the bottom-left corner of rect.
    Rect IconRect() const;
};

class NImageView : public NView {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr std::uint16_t kDefaultIconId = 32008;

    // Non-negative while animated: the icon is drawn stretched and the children not at all.
    float scale = -1.0f;

    NObject* Destroy() override;
    NObject* OnCreate() override;
    void Draw(DeviceContext& dc) override;
    NObject* HitTest(Point p, const NObject* exclude) override;

    Size GetSize() const override;

    // True unless target is this object or stands on it.
    virtual Verdict CanDropOn(const NObject* target) const;
    // The icon of its class's description, else the default.
    virtual std::uint16_t GetIconId() const;
    virtual int GetPortCount() const { return 0; }
    virtual Point GetInputPoint(int /*port*/) const { return {}; }
    virtual Point GetOutputPoint(int /*port*/) const { return {}; }

    // Places the icon at (x + width * fx, y + height * fy); (-0.5, -0.5) centres it on (x, y).
    void PlaceAt(std::int32_t x, std::int32_t y, float fx, float fy);
};

}  // namespace velmora
