#include "gui/AlertLayout.h"

#include <gtest/gtest.h>

#include <optional>

using velkor::gui::AlertLayout;

namespace
{
AlertLayout makeLayout (std::optional<float> scale, std::optional<int> textHeight, std::optional<int> margin)
{
    AlertLayout layout;
    layout.scale = scale;
    layout.textHeight = textHeight;
    layout.margin = margin;
    return layout;
}
} // namespace

TEST (AlertLayout, TextHeightAndMarginScaleTheirOptionsOrTheDefaults)
{
    struct Case
    {
        const char* what;
        std::optional<float> scale;
        std::optional<int> textHeight, margin;
        int expectedTextHeight, expectedMargin;
    };

    const Case cases[] = {
        {"all absent: 50 and 100 at scale 1", std::nullopt, std::nullopt, std::nullopt, 50, 100},
        {"the window's scale 0.32", 0.32f, std::nullopt, std::nullopt, 16, 32},
        {"own values without scale", std::nullopt, 20, 40, 20, 40},
        {"own values scaled", 2.0f, 20, 40, 40, 80},
        {"scale 0 collapses both", 0.0f, std::nullopt, std::nullopt, 0, 0},
        // 50 x 0.25 = 12.5 and 100 x 0.25 = 25; 12.5 rounds to the even neighbour.
        {"a tie rounds to even (down)", 0.25f, std::nullopt, std::nullopt, 12, 25},
        // 7 x 0.5 = 3.5 and 5 x 0.5 = 2.5: ties go to 4 and 2.
        {"ties round to even (up and down)", 0.5f, 7, 5, 4, 2},
        // In float 50 x 0.33f is exactly 16.5, a tie that goes to 16; formed in double the
        // product would be 16.50000066 and give 17.
        {"the product is formed in float", 0.33f, std::nullopt, std::nullopt, 16, 33},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = makeLayout (c.scale, c.textHeight, c.margin);
        EXPECT_EQ (layout.getTextHeight(), c.expectedTextHeight);
        EXPECT_EQ (layout.getMargin(), c.expectedMargin);
    }
}

TEST (AlertLayout, StartsWithEveryOptionAbsent)
{
    const AlertLayout layout;
    EXPECT_FALSE (layout.scale.has_value());
    EXPECT_FALSE (layout.textHeight.has_value());
    EXPECT_FALSE (layout.margin.has_value());
    EXPECT_FLOAT_EQ (layout.getScale(), 1.0f);
}

TEST (AlertLayout, TheTwoMeasuresAreVirtual)
{
    // Alerts hold the layout by value but call it through its virtual interface, so a derived
    // layout can change both measures.
    struct FixedLayout : AlertLayout
    {
        int getTextHeight() const override { return 7; }
        int getMargin() const override { return 9; }
    };

    const FixedLayout fixed;
    const AlertLayout& base = fixed;
    EXPECT_EQ (base.getTextHeight(), 7);
    EXPECT_EQ (base.getMargin(), 9);
}
