/*
 * Adds a row of styled buttons in a footer to the base alert. The constructor builds one button
 * per spec, in order, so a button's index is that of its spec, and then gives each one a click
 * handler. A click runs the callback first and hides the alert afterwards, which is what makes its
 * manager delete it. resized() builds on the base layout and cuts the footer out of the content
 * area.
 */
#include "gui/AlertWithButtons.h"

#include "gui/ColourIds.h"

#include <array>

namespace velkor::gui
{

namespace
{
/** One colour a button style sets on its button. */
struct StyleColour
{
    int colourId;
    juce::uint32 argb;
};

constexpr juce::uint32 accent = 0xFFFFB047;
constexpr juce::uint32 white = 0xFFFFFFFF;
constexpr juce::uint32 black = 0xFF000000;
constexpr juce::uint32 grey = 0xFF808080;
constexpr juce::uint32 lightGrey = 0xFFCCCCCC;
constexpr juce::uint32 transparent = 0x00000000;

// Colours that a style does not list stay as the look-and-feel defines them.
constexpr std::array<StyleColour, 2> primaryColours{{
    {juce::TextButton::buttonColourId, accent},
    {textButton_hoverTextColourId, white},
}};

constexpr std::array<StyleColour, 6> accentOutlineColours{{
    {juce::TextButton::buttonColourId, transparent},
    {textButton_hoverButtonColourId, accent},
    {textButton_outlineColourId, accent},
    {juce::TextButton::textColourOnId, accent},
    {juce::TextButton::textColourOffId, accent},
    {textButton_hoverTextColourId, black},
}};

constexpr std::array<StyleColour, 5> outlineColours{{
    {juce::TextButton::buttonColourId, transparent},
    {textButton_outlineColourId, grey},
    {textButton_hoverOutlineColourId, accent},
    {juce::TextButton::textColourOnId, white},
    {juce::TextButton::textColourOffId, white},
}};

constexpr std::array<StyleColour, 5> subtleColours{{
    {juce::TextButton::buttonColourId, transparent},
    {textButton_outlineColourId, grey},
    {juce::TextButton::textColourOnId, grey},
    {juce::TextButton::textColourOffId, grey},
    {textButton_hoverTextColourId, white},
}};

constexpr std::array<StyleColour, 5> textOnlyColours{{
    {juce::TextButton::buttonColourId, transparent},
    {juce::TextButton::buttonOnColourId, transparent},
    {textButton_outlineColourId, transparent},
    {juce::TextButton::textColourOnId, lightGrey},
    {juce::TextButton::textColourOffId, lightGrey},
}};

// The array length is a template parameter because the styles set different numbers of colours.
template <size_t numColours>
void applyColours (juce::Component& button, const std::array<StyleColour, numColours>& colours)
{
    for (const auto& c : colours)
        button.setColour (c.colourId, juce::Colour (c.argb));
}
} // namespace

AlertWithButtons::AlertWithButtons (const juce::String& alertTitle, const juce::String& alertMessage,
                                    Callback resultCallback, std::vector<ButtonSpec> specs)
    : AlertComponentBase (alertTitle, alertMessage), buttonSpecs (std::move (specs)),
      callback (std::move (resultCallback))
{
    for (const auto& spec : buttonSpecs)
    {
        auto button = createButton (spec.style);
        addAndMakeVisible (*button);
        button->setButtonText (spec.text);
        button->setName (spec.text);
        buttons.push_back (std::move (button));
    }

    // Must follow the loop, since it only reaches buttons that already exist.
    initialiseCallback();
}

AlertWithButtons::~AlertWithButtons() = default;

std::unique_ptr<TextButton> AlertWithButtons::createButton (ButtonStyle style)
{
    auto button = std::make_unique<TextButton>();

    switch (style)
    {
    case ButtonStyle::primary:
        applyColours (*button, primaryColours);
        break;
    case ButtonStyle::accentOutline:
        applyColours (*button, accentOutlineColours);
        break;
    case ButtonStyle::outline:
        applyColours (*button, outlineColours);
        break;
    case ButtonStyle::subtle:
        applyColours (*button, subtleColours);
        break;
    case ButtonStyle::textOnly:
        applyColours (*button, textOnlyColours);
        break;
    default:
        // Not one of the five styles: the button keeps the look-and-feel's colours.
        jassertfalse;
        break;
    }

    return button;
}

void AlertWithButtons::initialiseCallback()
{
    for (auto& b : buttons)
    {
        // The captured button pointer stays valid for as long as the handler can start, because
        // the button itself owns the handler.
        b->onClick = [this, button = b.get()]
        {
            // The callback may itself close (and so delete) this alert, and hiding the alert
            // deletes it together with this button and this handler: work on copies and check.
            juce::Component::SafePointer<AlertWithButtons> self (this);

            // With an empty callback the click simply closes the alert.
            if (auto resultCallback = callback)
                resultCallback (this, button);

            if (self != nullptr)
                self->setVisible (false);
        };
    }
}

void AlertWithButtons::paint (juce::Graphics& g)
{
    // The base paint is not called: this one look-and-feel method is expected to draw the header
    // and message as well as the footer.
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        methods->drawAlertWithButtons (g, getLocalBounds(), title, message, layout.getTextHeight(), titleArea,
                                       contentArea, buttonArea);
}

void AlertWithButtons::resized()
{
    // Has to run first, as it sets the titleArea and contentArea used below.
    AlertComponentBase::resized();

    // The footer takes the bottom of what the title leaves, header-high at most.
    const auto header = getHeaderHeight();
    const auto h = getHeight();
    // At 1300 x 780 and scale 1.0 the footer is 152 high and the content shrinks from 628 to 476.
    // At a height of 200 the title keeps 152, the footer gets 48 and no content height is left.
    const auto footer = juce::jmin (h - titleArea.getHeight(), header);
    buttonArea = {0, h - footer, getWidth(), footer};
    contentArea.removeFromBottom (footer);

    // The row is centred on slots a quarter of the footer wide, each button 10 % narrower than its
    // slot on both sides; with more than four buttons the row runs past the footer's edges.
    const auto& area = buttonArea;
    const auto n = static_cast<int> (buttons.size());
    const auto buttonHeight = juce::roundToInt (header * 0.375);
    const auto y = area.getY() + (area.getHeight() - buttonHeight) / 2;
    // Half the width minus half a slot per button: in a footer 1300 wide, two buttons start at 325
    // and four at 0. Five give -162, so the row starts left of the footer.
    const auto offset = juce::jmin (area.getWidth(), static_cast<int> (area.getWidth() * (0.5 - n * 0.125)));
    const auto slot = static_cast<int> (area.getWidth() * 0.25);
    // The inset is negative, so subtracting it moves a button right and adding it twice narrows
    // it. A slot of 325 gives -32: two buttons in a 1300 wide footer lie at 357 and 682, each 261
    // wide, with 357 free on both sides.
    const auto inset = static_cast<int> (slot * -0.1);
    auto x = area.getX() + offset;
    auto remaining = area.getWidth() - offset;

    for (auto& button : buttons)
    {
        button->setBounds (x - inset, y, juce::jmax (0, slot + 2 * inset), buttonHeight);

        // Capping the step at what remains keeps x from passing the footer's right edge.
        const auto step = juce::jmin (remaining, slot);
        remaining -= step;
        x += step;
    }
}

juce::Component* AlertWithButtons::getDefaultComponent()
{
    // An index without a button gives null, so the alert then names no default component.
    return getButton (defaultButtonIndex);
}

TextButton* AlertWithButtons::getButton (int index) const noexcept
{
    // The range is checked while the index is still signed; a negative one would become a huge
    // size_t in the cast below.
    if (index < 0 || index >= static_cast<int> (buttons.size()))
        return nullptr;

    return buttons[static_cast<size_t> (index)].get();
}

} // namespace velkor::gui
