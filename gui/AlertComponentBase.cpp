/*
 * Lays out, draws and closes a basic in-window alert. resized() splits the component into a title
 * strip and a content area from the scaled sizes in layout, and paint() passes both to the
 * look-and-feel. Escape only hides the alert, but listeners hear of that at once, so the alert can
 * be deleted while keyPressed is still running.
 */
#include "gui/AlertComponentBase.h"

namespace velkor::gui
{

namespace
{
constexpr int baseWidth = 1300;
constexpr int baseHeight = 780;
constexpr int baseHeaderHeight = 152;
} // namespace

juce::Component* AlertComponentBase::Traverser::getDefaultComponent (juce::Component* parentComponent)
{
    // Goes through the virtual getDefaultComponent, so a derived alert can name its own component
    // without a traverser of its own.
    if (auto* alert = dynamic_cast<AlertComponentBase*> (parentComponent))
        return alert->getDefaultComponent();

    return nullptr;
}

AlertComponentBase::AlertComponentBase (const juce::String& alertTitle, const juce::String& alertMessage)
    : title (alertTitle), message (alertMessage)
{
    setVisible (false);
}

AlertComponentBase::~AlertComponentBase()
{
    setLookAndFeel (nullptr);
}

std::unique_ptr<juce::ComponentTraverser> AlertComponentBase::createKeyboardFocusTraverser()
{
    return std::make_unique<Traverser>();
}

void AlertComponentBase::paint (juce::Graphics& g)
{
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        methods->drawAlertComponentBase (g, getLocalBounds(), title, message, layout.getTextHeight(),
                                         titleArea, contentArea);
}

bool AlertComponentBase::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // Hiding hands the alert to its manager, which deletes it: nothing may touch it afterwards.
        setVisible (false);
        return true;
    }

    return false;
}

void AlertComponentBase::resized()
{
    const auto header = getHeaderHeight();
    const auto m = layout.getMargin();
    const auto w = getWidth();
    const auto h = getHeight();

    // At 1300 x 780 and scale 1.0 the title strip is 152 high and the content area becomes {100,
    // 152, 1100, 628}. The clamps keep the sizes from going negative in a smaller component.
    titleArea = {0, 0, w, juce::jmin (h, header)};
    contentArea = {m, titleArea.getHeight(), juce::jmax (0, w - 2 * m),
                   juce::jmax (0, h - titleArea.getHeight())};
}

juce::Component* AlertComponentBase::getDefaultComponent()
{
    return nullptr;
}

int AlertComponentBase::getBaseWidth() const
{
    return baseWidth;
}

int AlertComponentBase::getBaseHeight() const
{
    return baseHeight;
}

int AlertComponentBase::getHeaderHeight() const
{
    return juce::roundToInt (static_cast<float> (baseHeaderHeight) * layout.getScale());
}

} // namespace velkor::gui
