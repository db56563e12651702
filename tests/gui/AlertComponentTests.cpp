/*
 * Checks the geometry, colours, default focus, key handling and click handling of the alert
 * components by building them directly and asking their getters, with no parent window. The layout
 * tests set a scale and then a size, because sizing is what makes a JUCE component lay itself out,
 * and compare the resulting rectangles with literal pixel values. The colour test reads what a
 * button style stored on its button. The click tests trigger a button and then pump the message
 * queue, since the click arrives as a posted message.
 */
#include "AlertTestSupport.h"

#include "gui/AlertWithTextbox.h"
#include "gui/ColourIds.h"
#include "gui/Fonts.h"
#include "gui/NotificationAlert.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

using namespace velkor::gui;
using alerttest::CallbackLog;

namespace
{
/** An alert with n numbered buttons at the window's scale, laid out at its scaled size 416 x 250. */
std::unique_ptr<AlertWithButtons> makeButtonAlert (int n, std::optional<float> scale = 0.32f,
                                                   AlertWithButtons::Callback callback = {})
{
    auto alert = std::make_unique<AlertWithButtons> ("Title", "Message", std::move (callback),
                                                     alerttest::numberedButtons (n));
    alert->getLayout().scale = scale;
    // With the default scale, 780 x 0.32 = 249.6 rounds to 250. std::nullopt counts as 1.0 for the
    // size only, giving 1300 x 780, and leaves the layout's scale unset.
    alert->setSize (juce::roundToInt (1300 * scale.value_or (1.0f)),
                    juce::roundToInt (780 * scale.value_or (1.0f)));
    return alert;
}

std::vector<int> buttonXs (const AlertWithButtons& alert)
{
    std::vector<int> xs;

    for (int i = 0; i < alert.getNumButtons(); ++i)
        xs.push_back (alert.getButton (i)->getX());

    return xs;
}
} // namespace

//==============================================================================
TEST (AlertButtonRow, IsCentredOnQuarterSlotsForOneToFiveButtons)
{
    struct Case
    {
        int numButtons;
        std::vector<int> xs;
    };

    // Footer 416 wide: slots of 104, each button 10 px in from both slot edges (84 wide). Four
    // slots fill the footer; five start one half slot (52) left of it.
    const Case cases[] = {
        {1, {166}},
        {2, {114, 218}},
        {3, {62, 166, 270}},
        {4, {10, 114, 218, 322}},
        {5, {-42, 62, 166, 270, 374}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numButtons);
        auto alert = makeButtonAlert (c.numButtons);

        EXPECT_EQ (alert->getButtonArea(), juce::Rectangle<int> (0, 201, 416, 49));
        // For three buttons the row is 3 x 104 = 312 wide, so it starts at (416 - 312) / 2 = 52
        // and the first button at 52 + 10 = 62; the others follow 104 apart.
        EXPECT_EQ (buttonXs (*alert), c.xs);

        for (int i = 0; i < alert->getNumButtons(); ++i)
        {
            const auto bounds = alert->getButton (i)->getBounds();
            // The height 18 is 49 x 0.375 = 18.375 rounded. Of the 31 rows left over 15 go above
            // the button: 201 + 15 = 216.
            EXPECT_EQ (bounds.getY(), 216);
            EXPECT_EQ (bounds.getWidth(), 84);
            EXPECT_EQ (bounds.getHeight(), 18);
        }
    }
}

TEST (AlertButtonRow, AtScaleOneUsesTheUnscaledMeasures)
{
    // Header and footer 152, buttons roundToInt (152 x 0.375) = 57 high; slot 325, inset 32.
    auto alert = makeButtonAlert (2, std::nullopt);

    EXPECT_EQ (alert->getTitleArea(), juce::Rectangle<int> (0, 0, 1300, 152));
    EXPECT_EQ (alert->getButtonArea(), juce::Rectangle<int> (0, 628, 1300, 152));
    EXPECT_EQ (alert->getContentArea(), juce::Rectangle<int> (100, 152, 1100, 476));
    // Two slots of 325 start at (1300 - 650) / 2 = 325, and the inset of 32 gives 357. The width
    // is 325 - 2 x 32 = 261. Half of the 95 spare rows, rounded down, gives y 628 + 47 = 675.
    EXPECT_EQ (alert->getButton (0)->getBounds(), juce::Rectangle<int> (357, 675, 261, 57));
    EXPECT_EQ (alert->getButton (1)->getBounds(), juce::Rectangle<int> (682, 675, 261, 57));
}

TEST (AlertAreas, HeaderFooterAndContentForEachAlertClass)
{
    struct Case
    {
        const char* what;
        int width, height;
        juce::Rectangle<int> title, content, buttons;
    };

    // Scale 0.32: header roundToInt (152 x 0.32) = 49, margin 32.
    const Case withButtons[] = {
        {"the window's alert", 416, 250, {0, 0, 416, 49}, {32, 49, 352, 152}, {0, 201, 416, 49}},
        {"too low for a full footer", 416, 60, {0, 0, 416, 49}, {32, 49, 352, 0}, {0, 49, 416, 11}},
        {"too low for the header", 416, 30, {0, 0, 416, 30}, {32, 30, 352, 0}, {0, 30, 416, 0}},
        {"narrower than both margins", 50, 250, {0, 0, 50, 49}, {32, 49, 0, 152}, {0, 201, 50, 49}},
    };

    for (const auto& c : withButtons)
    {
        SCOPED_TRACE (c.what);
        auto alert = makeButtonAlert (1);
        alert->setSize (c.width, c.height);
        // The header takes its rows first, the footer next, and the content gets what is left. At
        // height 60 the header keeps 49 and the footer gets 11; at height 30 the header takes all
        // 30 and the footer is an empty rectangle at the bottom edge.
        EXPECT_EQ (alert->getTitleArea(), c.title);
        // At width 50 the two margins need 64, so the content width stops at 0 instead of going to
        // -14, while x stays at the margin.
        EXPECT_EQ (alert->getContentArea(), c.content);
        EXPECT_EQ (alert->getButtonArea(), c.buttons);
    }

    // Without buttons the content reaches the bottom edge.
    AlertComponentBase base ("Title", "Message");
    base.getLayout().scale = 0.32f;
    base.setSize (416, 250);
    EXPECT_EQ (base.getTitleArea(), juce::Rectangle<int> (0, 0, 416, 49));
    EXPECT_EQ (base.getContentArea(), juce::Rectangle<int> (32, 49, 352, 201));
}

TEST (AlertAreas, TextBoxSitsOneTextLineAboveTheFooterAndShortensTheMessageArea)
{
    AlertWithTextbox alert ("Rename Patch", "Enter a new name", {}, alerttest::confirmAndCancel());
    alert.getLayout().scale = 0.32f;
    alert.setSize (416, 250);

    auto& editor = alert.getTextEditor();
    // One text line is 16 high, so the 20 px box ends at 201 - 16 = 185 and starts at 165.
    // Centring gives x (416 - 211) / 2 = 102.5, cut to 102.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (102, 165, 211, 20));
    // The message area loses the height of the box, 152 - 20 = 132, and so ends at 181, not at the
    // top of the box.
    EXPECT_EQ (alert.getContentArea(), juce::Rectangle<int> (32, 49, 352, 132));
    EXPECT_EQ (alert.getButtonArea(), juce::Rectangle<int> (0, 201, 416, 49));

    // A relayout applies the font to the text now in the box as well.
    editor.setText ("abc", false);
    // Called directly, because setSize with an unchanged size would not call resized again.
    alert.resized();
    const auto font = editor.getFont();
    EXPECT_EQ (font.getTypefaceName(), getSansFont().getTypefaceName());
    EXPECT_FLOAT_EQ (font.getHeight(), 16.0f);
}

TEST (AlertAreas, TextBoxIsAnEmptyCentredVisibleChild)
{
    AlertWithTextbox alert ("T", "M", {}, alerttest::confirmAndCancel());
    auto& editor = alert.getTextEditor();

    EXPECT_EQ (editor.getParentComponent(), &alert);
    EXPECT_TRUE (editor.isVisible());
    EXPECT_TRUE (editor.getName().isEmpty());
    EXPECT_TRUE (editor.getText().isEmpty());
    EXPECT_EQ (editor.getPasswordCharacter(), 0);
    EXPECT_EQ (editor.getJustificationType().getFlags(), juce::Justification::centred);
    EXPECT_FALSE (editor.isMultiLine());
}

//==============================================================================
TEST (AlertButtons, OneVisibleChildPerSpecNamedAfterItsText)
{
    const std::vector<ButtonSpec> specs{
        {"Confirm", ButtonStyle::primary}, {"Maybe", ButtonStyle::outline}, {"Cancel", ButtonStyle::subtle}};
    AlertWithButtons alert ("T", "M", {}, specs);

    ASSERT_EQ (alert.getNumButtons(), 3);
    EXPECT_EQ (alert.getButton (3), nullptr);
    EXPECT_EQ (alert.getButton (-1), nullptr);
    ASSERT_EQ (alert.getButtonSpecs().size(), specs.size());

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        auto* button = alert.getButton (i);
        EXPECT_EQ (button->getButtonText(), specs[(size_t)i].text);
        EXPECT_EQ (button->getName(), specs[(size_t)i].text);
        EXPECT_EQ (alert.getButtonSpecs()[(size_t)i].style, specs[(size_t)i].style);
        EXPECT_TRUE (button->isVisible());
        EXPECT_EQ (button->getParentComponent(), &alert);
        // The buttons are the first children, in the order of their specs. A child added to the
        // alert before them would shift these indices.
        EXPECT_EQ (alert.getIndexOfChildComponent (button), i);
    }
}

TEST (AlertButtons, EachStyleSetsExactlyItsColours)
{
    constexpr juce::uint32 unset = 0x12345678; // marks an identifier the style leaves alone

    struct Case
    {
        ButtonStyle style;
        juce::uint32 button, buttonOn, textOn, textOff, outline, hoverButton, hoverOutline, hoverText;
    };

    // Rows fill the fields by position: the primary row sets button and hoverText and leaves the
    // six between them unset. 0x00000000 is not the same as unset; it is a transparent colour that
    // the style must store.
    const Case cases[] = {
        {ButtonStyle::primary, 0xFFFFB047, unset, unset, unset, unset, unset, unset, 0xFFFFFFFF},
        {ButtonStyle::accentOutline, 0x00000000, unset, 0xFFFFB047, 0xFFFFB047, 0xFFFFB047, 0xFFFFB047, unset,
         0xFF000000},
        {ButtonStyle::outline, 0x00000000, unset, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF808080, unset, 0xFFFFB047,
         unset},
        {ButtonStyle::subtle, 0x00000000, unset, 0xFF808080, 0xFF808080, 0xFF808080, unset, unset,
         0xFFFFFFFF},
        {ButtonStyle::textOnly, 0x00000000, 0x00000000, 0xFFCCCCCC, 0xFFCCCCCC, 0x00000000, unset, unset,
         unset},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int)c.style);
        AlertWithButtons alert ("T", "M", {}, {{"B", c.style}});
        auto& button = *alert.getButton (0);

        const std::array<std::pair<int, juce::uint32>, 8> expected{{
            {juce::TextButton::buttonColourId, c.button},
            {juce::TextButton::buttonOnColourId, c.buttonOn},
            {juce::TextButton::textColourOnId, c.textOn},
            {juce::TextButton::textColourOffId, c.textOff},
            {juce::String ("velkor_textButton_outlineColourId").hashCode(), c.outline},
            {juce::String ("velkor_textButton_hoverButtonColourId").hashCode(), c.hoverButton},
            {juce::String ("velkor_textButton_hoverOutlineColourId").hashCode(), c.hoverOutline},
            {juce::String ("velkor_textButton_hoverTextColourId").hashCode(), c.hoverText},
        }};

        for (const auto& [id, argb] : expected)
        {
            SCOPED_TRACE (juce::String::toHexString (id).toStdString());
            // isColourSpecified sees only colours set on the button itself, so this also catches a
            // style that sets one too many.
            EXPECT_EQ (button.isColourSpecified (id), argb != unset);

            // For an unset identifier findColour would go on to the look and feel, whose answer
            // says nothing about the style.
            if (argb != unset)
            {
                EXPECT_EQ (button.findColour (id).getARGB(), argb);
            }
        }
    }
}

//==============================================================================
TEST (AlertFocus, TheFirstButtonIsTheDefaultComponent)
{
    AlertWithButtons withButtons ("T", "M", {}, alerttest::confirmAndCancel());
    AlertWithButtons withoutButtons ("T", "M", {}, {});
    AlertComponentBase base ("T", "M");
    juce::Component other;

    EXPECT_EQ (withButtons.getDefaultComponent(), withButtons.getButton (0));
    EXPECT_EQ (withoutButtons.getDefaultComponent(), nullptr);
    EXPECT_EQ (base.getDefaultComponent(), nullptr);

    // JUCE asks the traverser, not the alert, when it looks for the child that should take the
    // focus, so both have to give the same answer.
    auto traverser = withButtons.createKeyboardFocusTraverser();
    ASSERT_NE (traverser, nullptr);
    EXPECT_EQ (traverser->getDefaultComponent (&withButtons), withButtons.getButton (0));
    EXPECT_EQ (traverser->getDefaultComponent (&base), nullptr);
    EXPECT_EQ (traverser->getDefaultComponent (&other), nullptr);
}

TEST (AlertBase, StartsInvisibleWithTheDefaultLookAndFeelAndTheBaseSize)
{
    AlertComponentBase base ("Title", "Message");
    AlertWithButtons withButtons ("T", "M", {}, {});
    AlertWithTextbox withTextbox ("T", "M", {}, {});
    NotificationAlert notification ("T", "M");

    for (auto* alert :
         std::initializer_list<AlertComponentBase*>{&base, &withButtons, &withTextbox, &notification})
    {
        EXPECT_FALSE (alert->isVisible());
        // Compares addresses: a new alert has no look and feel of its own and no parent to inherit
        // one from, so it ends up at the default.
        EXPECT_EQ (&alert->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
        EXPECT_EQ (alert->getBaseWidth(), 1300);
        EXPECT_EQ (alert->getBaseHeight(), 780);
        EXPECT_FALSE (alert->getLayout().scale.has_value());
    }

    EXPECT_EQ (base.getTitle(), "Title");
    EXPECT_EQ (base.getMessage(), "Message");
}

//==============================================================================
TEST (AlertKeys, EscapeHidesWithoutTheCallbackOtherKeysPassOn)
{
    CallbackLog log;
    AlertWithButtons alert ("T", "M", log.make(), alerttest::confirmAndCancel());
    alert.setVisible (true);

    // A false result tells JUCE that the key was not used, so it can offer the key to the parent
    // components.
    EXPECT_FALSE (alert.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (alert.keyPressed (juce::KeyPress ('a', {}, 'a')));
    EXPECT_TRUE (alert.isVisible());

    EXPECT_TRUE (alert.keyPressed (juce::KeyPress (27)));
    EXPECT_FALSE (alert.isVisible());
    EXPECT_TRUE (log.calls.empty());
}

TEST (AlertClicks, AButtonCallsTheCallbackOnceThenHidesTheAlert)
{
    CallbackLog log;
    AlertWithButtons alert ("T", "M", log.make(), alerttest::confirmAndCancel());
    alert.setVisible (true);

    alert.getButton (1)->triggerClick();
    alerttest::runPendingMessages();

    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_EQ (log.calls[0].alert, &alert);
    EXPECT_EQ (log.calls[0].buttonName, "Cancel");
    // Recorded while the callback ran: the alert is still showing at that point and hides only
    // afterwards.
    EXPECT_TRUE (log.calls[0].alertWasVisible);
    EXPECT_FALSE (alert.isVisible());
}

TEST (AlertClicks, WithAnEmptyCallbackAClickOnlyHides)
{
    // The empty braces leave the click with nothing to call, and it must still get as far as
    // hiding the alert.
    AlertWithButtons alert ("T", "M", {}, alerttest::confirmAndCancel());
    alert.setVisible (true);

    alert.getButton (0)->triggerClick();
    alerttest::runPendingMessages();

    EXPECT_FALSE (alert.isVisible());
}
