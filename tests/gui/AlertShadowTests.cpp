/*
 * Checks the Shadowed wrapper on its own, without an AlertManager: it owns an alert and keeps a
 * ShadowImageComponent right behind it in whatever parent the alert is in. The tests move, show,
 * hide and delete the alert and look at what the shadow does in response. The last two read the
 * shadow's picture, first comparing it pixel by pixel with a shadow drawn directly, then expecting
 * none for a parent without area.
 */
#include "AlertTestSupport.h"

#include "gui/Shadowed.h"

#include <gtest/gtest.h>

using namespace velkor::gui;

namespace
{
// The same colour, radius and offset that the manager's tests expect on a shown alert.
const juce::DropShadow alertShadow{juce::Colour (0xFF000000), 150, {0, 4}};

/** An invisible alert wrapped in its shadow, as the alert manager makes them. */
std::unique_ptr<Shadowed<AlertComponentBase>> makeShadowed()
{
    // The alert is handed over by unique_ptr, so tests reach it through get() and must not delete
    // it.
    return std::make_unique<Shadowed<AlertComponentBase>> (std::make_unique<AlertComponentBase> ("T", "M"),
                                                           alertShadow);
}

// The shadow is black, so alpha alone tells how dark it is at a point.
juce::uint8 alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}
} // namespace

TEST (AlertShadow, FollowsTheAlertIntoEachParentRightBehindIt)
{
    juce::Component first, second;
    first.setSize (800, 600);
    second.setSize (500, 400);
    juce::Component other;
    first.addAndMakeVisible (other);

    auto shadowed = makeShadowed();
    auto* alert = shadowed->get();
    auto& shadow = shadowed->getShadowImage();
    EXPECT_EQ (shadow.getParentComponent(), nullptr);
    EXPECT_FALSE (shadow.isVisible());

    // addChildComponent() does not make the alert visible; the shadow must join the parent even
    // so.
    first.addChildComponent (alert);
    EXPECT_EQ (shadow.getParentComponent(), &first);
    EXPECT_EQ (first.getIndexOfChildComponent (&shadow), first.getIndexOfChildComponent (alert) - 1);
    EXPECT_EQ (shadow.getBounds(), first.getLocalBounds());

    first.setSize (900, 650);
    EXPECT_EQ (shadow.getBounds(), juce::Rectangle<int> (0, 0, 900, 650));

    // Adding the alert to another parent takes it out of the first one, and the shadow has to make
    // the same move and adopt the new size.
    second.addChildComponent (alert);
    EXPECT_EQ (shadow.getParentComponent(), &second);
    EXPECT_EQ (second.getIndexOfChildComponent (&shadow), second.getIndexOfChildComponent (alert) - 1);
    EXPECT_EQ (shadow.getBounds(), second.getLocalBounds());
    EXPECT_EQ (alerttest::childrenOf (first), (std::vector<juce::Component*>{&other}));

    // The old parent is no longer followed.
    first.setSize (100, 100);
    EXPECT_EQ (shadow.getBounds(), second.getLocalBounds());

    second.removeChildComponent (alert);
    EXPECT_EQ (shadow.getParentComponent(), nullptr);
    EXPECT_EQ (second.getNumChildComponents(), 0);
}

TEST (AlertShadow, ShowsAndHidesWithTheAlert)
{
    juce::Component parent;
    parent.setSize (800, 600);
    auto shadowed = makeShadowed();
    auto* alert = shadowed->get();
    auto& shadow = shadowed->getShadowImage();
    parent.addChildComponent (alert);

    alert->setVisible (true);
    EXPECT_TRUE (shadow.isVisible());
    // Hiding leaves the alert in its parent, so this is separate from the shadow being taken out
    // on removal.
    alert->setVisible (false);
    EXPECT_FALSE (shadow.isVisible());

    // The parent's visibility is not the alert's.
    alert->setVisible (true);
    parent.setVisible (false);
    EXPECT_TRUE (shadow.isVisible());
}

TEST (AlertShadow, DeletingTheWrapperDeletesTheAlertAndTakesTheShadowAway)
{
    juce::Component parent;
    parent.setSize (800, 600);
    auto shadowed = makeShadowed();
    juce::Component::SafePointer<AlertComponentBase> alert (shadowed->get());
    juce::Component::SafePointer<ShadowImageComponent> shadow (&shadowed->getShadowImage());
    parent.addAndMakeVisible (alert);

    // With the wrapper go both components, and neither may stay in the parent's child list.
    shadowed.reset();

    EXPECT_EQ (alert, nullptr);
    EXPECT_EQ (shadow, nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);

    // The wrapper no longer listens to the parent.
    parent.setSize (300, 300);
}

TEST (AlertShadow, ThePictureFollowsTheAlertAndLetsClicksThrough)
{
    juce::Component parent;
    parent.setSize (1000, 700);
    auto shadowed = makeShadowed();
    auto* alert = shadowed->get();
    auto& shadow = shadowed->getShadowImage();
    parent.addAndMakeVisible (alert);
    alert->setBounds (292, 225, 416, 250);

    // This point is the centre of the alert: 292 + 208 and 225 + 125. Even there the shadow must
    // refuse the mouse.
    EXPECT_FALSE (shadow.hitTest (500, 350));
    EXPECT_EQ (shadow.getImagePlacement().getFlags(), juce::RectanglePlacement::centred);
    EXPECT_TRUE (shadow.getName().isEmpty());

    auto image = shadow.getImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), parent.getLocalBounds());

    // Dark under and around the alert, clear far away from it.
    EXPECT_GT (alphaAt (image, 500, 350), 200);
    // Both points lie 10 px outside the alert, one to the left and one below, where only the blur
    // can reach.
    EXPECT_GT (alphaAt (image, 292 - 10, 350), 0);
    EXPECT_GT (alphaAt (image, 500, 225 + 250 + 10), 0);
    EXPECT_EQ (alphaAt (image, 5, 5), 0);
    EXPECT_EQ (alphaAt (image, 995, 695), 0);

    // The picture is the shadow of the alert's bounds widened by 10 px on the left and right.
    const auto reference = [&] (juce::Rectangle<int> area)
    {
        juce::Image picture (juce::Image::ARGB, 1000, 700, true);
        juce::Graphics g (picture);
        alertShadow.drawForRectangle (g, area);
        return picture;
    };
    // 292 - 10 = 282 and 416 + 20 = 436, while top and height stay as they are.
    const auto widened = reference ({282, 225, 436, 250});
    const auto unwidened = reference ({292, 225, 416, 250});
    auto differsFromWidened = 0;
    auto differsFromUnwidened = 0;

    // Sampling each seventh pixel in both directions gives 143 x 100 = 14300 points.
    for (auto y = 0; y < 700; y += 7)
        for (auto x = 0; x < 1000; x += 7)
        {
            differsFromWidened += image.getPixelAt (x, y) != widened.getPixelAt (x, y) ? 1 : 0;
            differsFromUnwidened += image.getPixelAt (x, y) != unwidened.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_EQ (differsFromWidened, 0);
    // Shows that the comparison can tell the two apart: without the widening, more than 100
    // samples would differ.
    EXPECT_GT (differsFromUnwidened, 100);

    alert->setTopLeftPosition (10, 10);
    // The picture is fetched again after the move. The alert now covers x 10 to 426 and y 10 to
    // 260, so (200, 100) is dark and the lower part of the parent is clear.
    image = shadow.getImage();
    EXPECT_GT (alphaAt (image, 200, 100), 200);
    EXPECT_EQ (alphaAt (image, 995, 695), 0);
    EXPECT_EQ (alphaAt (image, 500, 690), 0);
}

TEST (AlertShadow, NothingIsDrawnWhileTheParentHasNoArea)
{
    // Width and height are also zero one at a time, since either alone leaves no area to draw in.
    for (const auto& size : {juce::Point<int> (0, 0), juce::Point<int> (800, 0), juce::Point<int> (0, 600)})
    {
        SCOPED_TRACE (size.toString().toStdString());
        juce::Component parent;
        parent.setSize (size.x, size.y);
        auto shadowed = makeShadowed();
        parent.addAndMakeVisible (shadowed->get());
        // The alert has an area of its own, so a null image can only come from the parent's size.
        shadowed->get()->setBounds (10, 10, 100, 100);

        EXPECT_TRUE (shadowed->getShadowImage().getImage().isNull());
    }
}
