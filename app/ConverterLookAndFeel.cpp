#include "app/ConverterLookAndFeel.h"

#include "GuiResources.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace
{
constexpr std::uint32_t tag (const char (&name)[5])
{
    return ((std::uint32_t) (unsigned char)name[0] << 24) | ((std::uint32_t) (unsigned char)name[1] << 16) |
           ((std::uint32_t) (unsigned char)name[2] << 8) | (std::uint32_t) (unsigned char)name[3];
}

/** Versions a single sfnt font file starts with: TrueType (two spellings) and CFF OpenType. */
constexpr std::uint32_t fontFileVersions[] = {0x00010000u, tag ("true"), tag ("OTTO")};

/** Tables every usable face has: the character map (JUCE selects its first one blindly), the
    font header and the glyph count.
*/
constexpr std::uint32_t requiredTables[] = {tag ("cmap"), tag ("head"), tag ("maxp")};

std::uint32_t readBigEndian (const juce::uint8* bytes, size_t offset, int length)
{
    std::uint32_t value = 0;

    for (auto i = 0; i < length; ++i)
        value = (value << 8) | bytes[offset + (size_t)i];

    return value;
}

/** True when the data has the frame of a font file: an sfnt header, a table directory and
    tables that all lie inside the data, among them the required ones. JUCE's FreeType
    loader dereferences a face that failed to load, so data that is not a font must never
    reach it.

    Header (big-endian): 0 version (4), 4 number of tables (2), 6 search fields (6); then one
    16-byte record per table: 0 tag (4), 4 checksum (4), 8 offset (4), 12 length (4).
*/
bool looksLikeFontFile (const void* data, size_t size)
{
    constexpr size_t headerSize = 12;
    constexpr size_t recordSize = 16;

    if (data == nullptr || size < headerSize)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto version = readBigEndian (bytes, 0, 4);

    if (std::find (std::begin (fontFileVersions), std::end (fontFileVersions), version) ==
        std::end (fontFileVersions))
        return false;

    const auto numTables = (size_t)readBigEndian (bytes, 4, 2);

    if (numTables == 0 || headerSize + numTables * recordSize > size)
        return false;

    const auto tableTagAt = [bytes] (size_t index)
    { return readBigEndian (bytes, headerSize + index * recordSize, 4); };

    for (size_t i = 0; i < numTables; ++i)
    {
        const auto record = headerSize + i * recordSize;
        const auto offset = (std::uint64_t)readBigEndian (bytes, record + 8, 4);
        const auto length = (std::uint64_t)readBigEndian (bytes, record + 12, 4);

        if (offset + length > (std::uint64_t)size)
            return false;
    }

    return std::all_of (std::begin (requiredTables), std::end (requiredTables),
                        [&] (std::uint32_t required)
                        {
                            for (size_t i = 0; i < numTables; ++i)
                                if (tableTagAt (i) == required)
                                    return true;

                            return false;
                        });
}

/** A typeface made from TrueType data in memory, or null when there is no data or it could
    not be read. A face that was not read carries no family name (on some platforms JUCE still
    hands back an object for it, which would draw nothing).
*/
juce::Typeface::Ptr typefaceFromData (const void* data, size_t size)
{
    if (!looksLikeFontFile (data, size))
        return nullptr;

    auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);

    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;

    return typeface;
}

/** The colours of JUCE's own file chooser, taken from the panel's palette. The dialog itself is
    drawn in the frame colour 0xFF2B2929 and its list in the background colour 0xFF1A1A1A.
*/
struct ChooserColour
{
    int id;
    juce::uint32 argb;
};

constexpr ChooserColour chooserColours[] = {
    {juce::DirectoryContentsDisplayComponent::highlightColourId, 0xFFFFB047},
    {juce::DirectoryContentsDisplayComponent::highlightedTextColourId, 0xFF000000},
    {juce::DirectoryContentsDisplayComponent::textColourId, 0xFFFFFFFF},
    {juce::FileBrowserComponent::currentPathBoxBackgroundColourId, 0xFF1A1A1A},
    {juce::FileBrowserComponent::currentPathBoxTextColourId, 0xFFFFFFFF},
    {juce::FileBrowserComponent::currentPathBoxArrowColourId, 0xFFCCCCCC},
    {juce::FileBrowserComponent::filenameBoxBackgroundColourId, 0xFF1A1A1A},
    {juce::FileBrowserComponent::filenameBoxTextColourId, 0xFFFFFFFF},
    {juce::FileChooserDialogBox::titleTextColourId, 0xFFFFFFFF},
};

/** A file's size and date on an unselected row of a file list. */
const juce::Colour fileDetailsColour{0xFFCCCCCC};
} // namespace

ConverterLookAndFeel::ConverterLookAndFeel()
    : ConverterLookAndFeel (
          GuiResources::FunnelDisplay_300Light_ttf, (size_t)GuiResources::FunnelDisplay_300Light_ttfSize,
          GuiResources::FunnelSans_300Light_ttf, (size_t)GuiResources::FunnelSans_300Light_ttfSize)
{
}

ConverterLookAndFeel::ConverterLookAndFeel (const void* displayFontData, size_t displayFontDataSize,
                                            const void* sansFontData, size_t sansFontDataSize)
    : displayTypeface (typefaceFromData (displayFontData, displayFontDataSize)),
      sansTypeface (typefaceFromData (sansFontData, sansFontDataSize))
{
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF2B2B2B));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFFFFB047));
    setColour (juce::ListBox::outlineColourId, juce::Colour (0xFF2B2B2B));

    for (const auto& colour : chooserColours)
        setColour (colour.id, juce::Colour (colour.argb));
}

ConverterLookAndFeel::~ConverterLookAndFeel() = default;

juce::Typeface::Ptr ConverterLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (displayTypeface != nullptr && font.getTypefaceName().contains ("Display"))
        return displayTypeface;

    if (sansTypeface != nullptr)
        return sansTypeface;

    return juce::LookAndFeel::getTypefaceForFont (font);
}

void ConverterLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                     juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void ConverterLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                  juce::TextEditor& editor)
{
    // The chooser's boxes sit on the dialog's frame colour, where the usual frame cannot be seen.
    if (editor.findParentComponentOfClass<juce::FileBrowserComponent>() != nullptr)
        g.setColour (editor.hasKeyboardFocus (true)
                         ? editor.findColour (juce::TextEditor::focusedOutlineColourId)
                         : findColour (juce::ComboBox::outlineColourId));
    else
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));

    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float)width, (float)height), 2.0f);
}

void ConverterLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height,
                                               const juce::File& file, const juce::String& filename,
                                               juce::Image* icon, const juce::String& fileSizeDescription,
                                               const juce::String& fileTimeDescription, bool isDirectory,
                                               bool isItemSelected, int itemIndex,
                                               juce::DirectoryContentsDisplayComponent& list)
{
    // JUCE draws the size and date in a fixed dark grey; it draws the rest of the row, and the
    // two details are drawn here, in the same places.
    GlobalLookAndFeel::drawFileBrowserRow (g, width, height, file, filename, icon, {}, {}, isDirectory,
                                           isItemSelected, itemIndex, list);

    // A narrow list, and a folder's row, show no details.
    if (width <= 450 || isDirectory)
        return;

    const auto sizeX = juce::roundToInt ((float)width * 0.7f);
    const auto dateX = juce::roundToInt ((float)width * 0.8f);

    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    const auto selectedText = juce::DirectoryContentsDisplayComponent::highlightedTextColourId;
    g.setColour (!isItemSelected            ? fileDetailsColour
                 : listComponent != nullptr ? listComponent->findColour (selectedText)
                                            : findColour (selectedText));
    g.setFont ((float)height * 0.5f);
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height,
                      juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height,
                      juce::Justification::centredRight, 1);
}

juce::Font ConverterLookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}
