#pragma once

#include <cstdint>

namespace velkor::gui
{

/** The 32-bit hash JUCE's String::hashCode computes (h = 31 * h + code point, starting at 0,
    wrapping around), evaluated at compile time for an ASCII name. The library's colour
    identifiers are these hashes, so code outside the library can rebuild an identifier from its
    name with juce::String (name).hashCode().
*/
constexpr int colourIdFromName (const char* name) noexcept
{
    std::uint32_t hash = 0;

    for (auto* c = name; *c != 0; ++c)
        hash = 31u * hash + static_cast<std::uint32_t> (static_cast<unsigned char> (*c));

    return static_cast<int> (hash);
}

/** Outline of a velkor::gui::TextButton. */
inline constexpr int textButton_outlineColourId = colourIdFromName ("velkor_textButton_outlineColourId");
/** Fill of a TextButton under the mouse; used only when set on the button itself. */
inline constexpr int textButton_hoverButtonColourId =
    colourIdFromName ("velkor_textButton_hoverButtonColourId");
/** Outline of a TextButton under the mouse; used only when set on the button itself. */
inline constexpr int textButton_hoverOutlineColourId =
    colourIdFromName ("velkor_textButton_hoverOutlineColourId");
/** Text of a TextButton under the mouse; used only when set on the button itself. */
inline constexpr int textButton_hoverTextColourId = colourIdFromName ("velkor_textButton_hoverTextColourId");
/** Fill of a disabled TextButton. */
inline constexpr int textButton_disabledColourId = colourIdFromName ("velkor_textButton_disabledColourId");
/** Text of a disabled TextButton. */
inline constexpr int textButton_disabledTextColourId =
    colourIdFromName ("velkor_textButton_disabledTextColourId");

/** Background of an alert. */
inline constexpr int AlertComponentBase_backgroundColour =
    colourIdFromName ("velkor_AlertComponentBase_backgroundColour");
/** Frame and separator lines of an alert. */
inline constexpr int AlertComponentBase_outlineColour =
    colourIdFromName ("velkor_AlertComponentBase_outlineColour");
/** Title text of an alert. */
inline constexpr int AlertComponentBase_textColour =
    colourIdFromName ("velkor_AlertComponentBase_textColour");

/** Text of a section title. */
inline constexpr int sectionTitle_textColourId = colourIdFromName ("velkor_sectionTitle_textColourId");
/** Text of a text box component. */
inline constexpr int textboxComponent_textColourId =
    colourIdFromName ("velkor_textboxComponent_textColourId");

} // namespace velkor::gui
