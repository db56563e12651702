#pragma once

#include <optional>

namespace velkor::gui
{

/**
    The layout options every alert carries: a scale applied to all its dimensions, the height of
    its message text and the left and right margin of its content area. An absent option takes its
    default (scale 1.0, text height 50, margin 100); the alert manager can override each one.
*/
class AlertLayout
{
public:
    virtual ~AlertLayout() = default;

    /** The message text height in pixels: textHeight (or 50) times scale (or 1.0), rounded. */
    virtual int getTextHeight() const;

    /** The left and right margin in pixels: margin (or 100) times scale (or 1.0), rounded. */
    virtual int getMargin() const;

    /** The scale, or 1.0 when it is absent. */
    float getScale() const noexcept { return scale.value_or (1.0f); }

    /** Factor applied to every alert dimension; absent means 1.0. */
    std::optional<float> scale;
    /** Unscaled message text height; absent means 50. */
    std::optional<int> textHeight;
    /** Unscaled left and right margin of the content area; absent means 100. */
    std::optional<int> margin;
};

} // namespace velkor::gui
