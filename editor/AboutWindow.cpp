#include "editor/AboutWindow.h"

#include "core/PluginIdentity.h"
#include "resources/ArtworkNames.h"

#include <BinaryData.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Gives null when the resource is not found or cannot be read as a drawable; the layout then
// leaves the logo out.
std::unique_ptr<juce::Drawable> makeLogo()
{
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource (velmora::artwork::logoResource, size))
        return juce::Drawable::createFromImageData (data, (size_t) size);
    return {};
}

/** The plug-in format this module was loaded as, and the build's word size. */
juce::String buildDescription()
{
    // The result reads "VST3, 64-bit", for example, or just the word size when no plug-in wrapper
    // type is known.
    const auto loadedAs = juce::PluginHostType::getPluginLoadedAs();
    const juce::String bits = sizeof (void*) == 8 ? "64-bit" : "32-bit";
    if (loadedAs == juce::AudioProcessor::wrapperType_Undefined)
        return bits;
    return juce::AudioProcessor::getWrapperTypeDescription (loadedAs) + juce::String (", ") + bits;
}

struct Credit
{
    const char* heading;
    juce::String value;
};
} // namespace

AboutWindow::AboutWindow()
{
    setAlwaysOnTop (true);
}

AboutWindow::~AboutWindow()
{
    // layoutContent() registered this window with the bubble, so the pointer is taken back before
    // the window goes.
    easterBubble.removeMouseListener (this);
}

// Counts without a text of their own, 0 among them, get the last line, which also serves as the
// bubble's first text.
juce::String AboutWindow::bubbleText (int clicks)
{
    if (clicks == 6)
        return "Still clicking? " + juce::String (clicks) + " times now.";
    if (clicks == 8)
        return "The springs are in the tank, not here.";
    if (clicks == 10)
        return juce::String (clicks) + " clicks. Nothing else hides here.";
    if (clicks == 38)
        return "Patient as a long spring's tail.";
    if (clicks == 42)
        return juce::String (clicks) + ". That was the answer. Bye.";
    return "Curious, aren't you?";
}

void AboutWindow::showAnimated()
{
    // Rebuilds the layout first, so a text colour changed since the last showing is picked up.
    resized();
    animator.fadeIn (this, 35);
    closeClicksNeeded = 1;
    logoClickCount = 0;
    closeClickCount = 0;
    easterBubble.fadeOut();
}

void AboutWindow::resized()
{
    panelX = (getWidth() - panelWidth) / 2;
    panelY = (getHeight() - panelHeight) / 2;
    layoutContent();
}

void AboutWindow::layoutContent()
{
    const auto textColour = findColour (juce::Label::textColourId);

    if (logoDrawable != nullptr)
        removeChildComponent (logoDrawable.get());
    // A new drawable each time, because the recolouring below looks for black, which an already
    // recoloured logo may no longer contain.
    logoDrawable = makeLogo();
    if (logoDrawable != nullptr)
    {
        logoDrawable->replaceColour (juce::Colour (0xff000000), textColour);
        logoDrawable->setTransformToFit (juce::Rectangle<int> (panelX, panelY + 11, panelWidth, 48).toFloat(),
                                         juce::RectanglePlacement::centred);
        addAndMakeVisible (*logoDrawable);
    }

    const auto place = [this] (juce::Label& label, int y, int height, const juce::Font& font, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setJustificationType (juce::Justification::centred);
        // Clicks pass through the labels to this window, where mouseDown() judges them.
        label.setInterceptsMouseClicks (false, false);
        label.setBounds (panelX, y, panelWidth, height);
        addAndMakeVisible (label);
    };
    const juce::Font bold16 (16.0f, juce::Font::bold), plain12 (12.0f, juce::Font::plain);
    const juce::Font bold14 (14.0f, juce::Font::bold), plain14 (14.0f, juce::Font::plain);

    place (nameLabel, panelY + 73, 20, bold16, velmora::identity::name);
    place (versionLabel, panelY + 93, 20, plain12,
           juce::String ("Version ") + velmora::identity::version + juce::String (" (") + buildDescription() + ")");

    const Credit credits[4] = {
        { "Spring Models", juce::String (velmora::identity::manufacturer) + " Sound Lab" },
        { "Signal Processing", juce::String ("The ") + velmora::identity::name + " Team" },
        { "Artwork", juce::String (velmora::identity::manufacturer) + " Design" },
        { "Framework", "JUCE " + juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf ("v", false, false) },
    };
    // Each credit takes 45 pixels, its value 16 below its heading: the last pair sits at 260 and
    // 276 from the panel top. Headings use labels 0 to 3, values 4 to 7.
    for (int i = 0; i < 4; ++i)
    {
        place (creditLabels[(size_t) i], panelY + 125 + 45 * i, 22, bold14, credits[i].heading);
        place (creditLabels[(size_t) i + 4], panelY + 141 + 45 * i, 22, plain14, credits[i].value);
    }
    noticeLabel.setMinimumHorizontalScale (1.0f);
    place (noticeLabel, panelY + 141 + 45 * 3 + 32, 42, plain14,
           juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + juce::String (juce::Time::getCurrentTime().getYear())
               + " " + velmora::identity::manufacturer + ". All rights reserved.\nDesigned and made in Europe.");

    // Added without being shown; the fourth logo click fades it in.
    addChildComponent (easterBubble);
    easterBubble.setBounds (panelX + 15, panelY + 78, 210, 38);
    if (easterBubble.getText().isEmpty())
        easterBubble.setText (bubbleText (0));
    // The layout runs again at every resize; removing first keeps a single registration.
    easterBubble.removeMouseListener (this);
    easterBubble.addMouseListener (this, false); // clicks on the bubble reach mouseDown too
}

void AboutWindow::paint (juce::Graphics& g)
{
    const auto panel = juce::Rectangle<float> ((float) panelX + 1.0f, (float) panelY + 1.0f, 238.0f, 352.0f);
    g.setColour (juce::Colour (0xf2d2d2d2));
    g.fillRoundedRectangle (panel, 9.0f);
    g.setColour (juce::Colour (0x73969696));
    g.drawRoundedRectangle (panel, 9.0f, 1.0f);
}

void AboutWindow::mouseDown (const juce::MouseEvent& e)
{
    // Clicks forwarded from the bubble come in its coordinates: judge them in ours.
    const auto p = e.getEventRelativeTo (this).position;
    // The same 48-pixel band that layoutContent() gives the logo. It ends at 59 and the bubble
    // starts at 78, so a click on the bubble does not count as a logo click.
    const auto inLogoBand = p.x >= (float) panelX && p.x <= (float) (panelX + panelWidth) && p.y >= (float) (panelY + 11)
                            && p.y <= (float) (panelY + 59);
    if (inLogoBand)
    {
        ++logoClickCount;
        if (logoClickCount == 4)
        {
            easterBubble.getAnimator().fadeIn (&easterBubble, 300);
            easterBubble.sendChangeMessage();
        }
        for (const auto clicks : bubbleTextClicks)
            if (logoClickCount == clicks)
                easterBubble.setText (bubbleText (clicks));
        return;
    }

    if (e.eventComponent == &easterBubble)
    {
        easterBubble.fadeOut();
        return;
    }

    // Any other place counts, inside the panel or not. showAnimated() sets the required number to
    // 1, so the first such click is enough; at zero alpha no further fade starts.
    if (++closeClickCount >= closeClicksNeeded && getAlpha() > 0.0f)
        animator.fadeOut (this, 35);
}
