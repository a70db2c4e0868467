#pragma once

#include "core/BrevalonAudioProcessor.h"
#include "ui/panel/PanelGraphics.h"
#include "ui/panel/PanelPalette.h"
#include "ui/panel/TransferDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The main control panel: eight knobs, the mode and oversampling selectors, the power button,
    the value read-outs, the meters and the transfer display.

    Message thread only. Borrows the processor, which must outlive the panel. The panel never
    sizes itself: its owner gives it its bounds and every child follows as a proportion of them.
    A 33 ms timer mirrors the processor's power, mode, oversampling and meter state and repaints. */
class BrevalonGUI : public juce::Component,
                    public juce::Timer
{
public:
    /** Knob order; every loop over the knobs, labels, attachments and captions follows it. */
    enum KnobIndex
    {
        inputKnob,
        shapeKnob,
        ceilingKnob,
        driveKnob,
        masterKnob,
        mixKnob,
        edgeKnob,
        lowProtectKnob,
        numKnobs
    };

    enum SegmentIndex
    {
        softButton,
        hardButton,
        punchButton,
        offButton,
        twoXButton,
        fourXButton,
        eightXButton,
        numSegmentButtons
    };

    //==============================================================================
    /** Draws the panel's knobs; reads the owner's palette, power state and size on every call. */
    class RotaryKnobLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit RotaryKnobLookAndFeel (const BrevalonGUI& ownerPanel) :
            owner (&ownerPanel) {}

        /** The angles handed in are ignored: the knob always spans 1.2 pi to 2.8 pi, the slider's
            own default, so dragging and drawing agree. */
        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    private:
        const BrevalonGUI* owner;
    };

    /** Draws the mode and oversampling segments; the background colour handed in is ignored. */
    class SegmentedButtonLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit SegmentedButtonLookAndFeel (const BrevalonGUI& ownerPanel) :
            owner (&ownerPanel) {}

        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool isHighlighted, bool isDown) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown) override;

    private:
        const BrevalonGUI* owner;
    };

    /** The power switch. It never toggles itself: a user's click goes to onPress, the panel flips
        the "power" parameter, and the panel's timer copies the result back into powerOn.

        User clicks are kept apart from the click messages that a toggle-state update sends: the
        parameter attachment sets the toggle state with a synchronous notification whenever
        "power" moves, and treating that as a click would flip the parameter straight back. */
    class PowerButton : public juce::Button
    {
    public:
        PowerButton();

        /** Lit or dimmed look; written by the panel on the message thread. */
        bool powerOn = true;

        /** Called for a click by the user (mouse, keyboard or accessibility), never for a
            toggle-state change made by the attachment. */
        std::function<void()> onPress;

        void internalClickCallback (const juce::ModifierKeys& modifiers) override;

    protected:
        void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
    };

    /** A knob's read-out; a single click turns it into a centred text field. */
    class EditableValueLabel : public juce::Label
    {
    public:
        EditableValueLabel();

        /** Receives the text the user committed with Return or by leaving the field. */
        std::function<void (const juce::String&)> onValueEntered;

    protected:
        juce::TextEditor* createEditorComponent() override;
        void textWasEdited() override;
    };

    /** The caption painted above a knob; an empty text paints nothing. */
    struct KnobCaption
    {
        const juce::Slider* knob = nullptr;
        juce::String text;
    };

    /** The meter values one frame shows, each 0 ... 1, read once per paint from the processor's
        atomics (or the source set by setMeterSource). */
    struct MeterSnapshot
    {
        float inputLeft = 0.0f;
        float inputRight = 0.0f;
        float outputLeft = 0.0f;
        float outputRight = 0.0f;
        float clipAmount = 0.0f;
    };

    //==============================================================================
    explicit BrevalonGUI (BrevalonAudioProcessor& processorToControl);
    ~BrevalonGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Mirrors power, mode, oversampling and the read-outs, moves the clip display and repaints. */
    void timerCallback() override;

    //==============================================================================
    // Click handlers. Mode and oversampling open a transaction only when the choice changes;
    // power always opens one.
    void selectMode (int index);
    void selectOversampling (int index);
    void togglePower();

    //==============================================================================
    // Value read-outs.
    juce::String formatValueText (const juce::Slider& knob) const;
    void applyTypedValue (juce::Slider& knob, const juce::String& typedText);
    static juce::String cleanTypedText (const juce::String& text);
    void refreshValueLabels();

    //==============================================================================
    // What the drawing routines and the tools read.
    const PanelPalette& getPalette() const noexcept { return palette; }
    bool isPowerOnShown() const noexcept { return powerOn; }
    float getClipDisplay() const noexcept { return clipDisplay; }

    /** A line thickness that scales with the panel: max (1, proportion x min (width, height)). */
    float scaledThickness (float proportion) const noexcept { return getStyle().scaledThickness (proportion); }

    /** The palette, the power state shown and the size, for the painters. */
    PanelStyle getStyle() const noexcept { return { &palette, powerOn, getWidth(), getHeight() }; }

    /** What the transfer display draws: the Input, Shape, Drive and Ceiling knob values and the
        processor's mode, mapped as the chain maps them. */
    TransferDisplay::CurveInputs getCurveInputs() const;

    BrevalonAudioProcessor& getProcessor() const noexcept { return processor; }
    juce::Slider& getKnob (int index) { return knobs[static_cast<size_t> (index)]; }
    const juce::Slider& getKnob (int index) const { return knobs[static_cast<size_t> (index)]; }
    juce::TextButton& getSegmentButton (int index) { return segmentButtons[static_cast<size_t> (index)]; }
    PowerButton& getPowerButton() noexcept { return powerButton; }
    EditableValueLabel& getValueLabel (int index) { return valueLabels[static_cast<size_t> (index)]; }
    juce::Rectangle<float> getBrandArea() const noexcept { return brandArea; }
    juce::Rectangle<float> getInputColumn() const noexcept { return inputColumn; }
    juce::Rectangle<float> getOutputColumn() const noexcept { return outputColumn; }

    /** Where paint puts the two level meters, the centre section and the clip meter; derived
        from the panel's size by rules of their own, close to but not the same as the layout of
        the controls. */
    struct ContentAreas
    {
        juce::Rectangle<float> inputMeter, outputMeter, centreSection, clipMeter;
        juce::Rectangle<float> bottomStrip; // the usable width, below the main part
    };

    ContentAreas getContentAreas() const;

    /** The processor's meter values, or those of the source set by setMeterSource. */
    MeterSnapshot readMeters() const;

    /** Replaces where the meters read from (pictures and tests); an empty function restores the
        processor as the source. */
    void setMeterSource (std::function<MeterSnapshot()> source);

    /** Lets paint keep the fixed parts of the picture in a cached image (the default) or draw
        everything directly on every frame; both give the same pixels. */
    void setFixedLayerCaching (bool shouldCache);

    /** The maker's emblem from the embedded SVG text; empty when the text does not parse. */
    static std::shared_ptr<juce::Drawable> createLogoDrawable();
    static std::shared_ptr<juce::Drawable> createDrawableFromSvgText (const juce::String& svgText);

private:
    void setupKnob (juce::Slider& knob, const juce::String& knobName);
    void setupSegmentButton (juce::TextButton& button, const juce::String& text);
    void setupValueLabel (EditableValueLabel& label, std::function<void (const juce::String&)> callback);
    // The parts of resized, in the order it calls them.
    void layoutKnobColumn (juce::Rectangle<float> knobColumn);
    void layoutCentre (juce::Rectangle<float> centre);
    void layoutBottomRow (juce::Rectangle<float> bottom, float usableWidth);
    void layoutMeterKnobs();
    void placeKnob (juce::Component& knob, juce::Rectangle<float> cell);
    void placeValueLabel (EditableValueLabel& label, juce::Rectangle<int> knobBounds, bool shapeVariant);
    void selectChoice (const char* parameterId, int index, const juce::String& transactionName);

    /** A click's change as the host expects it from a user: one begin, the value, one end, so
        that automation recording in touch or latch mode takes it. */
    static void setAsOneGesture (juce::RangedAudioParameter& parameter, float normalisedValue);

    void paintBackdrop (juce::Graphics& g);
    void paintHeader (juce::Graphics& g);
    void paintContents (juce::Graphics& g, PanelGraphics::Parts parts = PanelGraphics::Parts::all);
    void paintKnobCaption (juce::Graphics& g, const KnobCaption& caption, juce::Rectangle<float> knobBounds);
    void paintBrandBlock (juce::Graphics& g, juce::Rectangle<float> area);

    bool canUseFixedLayer (const juce::Graphics& g) const;
    void updateFixedLayer();

    BrevalonAudioProcessor& processor;
    const PanelPalette palette;

    RotaryKnobLookAndFeel knobLookAndFeel { *this };
    SegmentedButtonLookAndFeel segmentLookAndFeel { *this };

    std::array<juce::Slider, numKnobs> knobs;
    std::array<juce::TextButton, numSegmentButtons> segmentButtons;
    PowerButton powerButton;
    std::array<EditableValueLabel, numKnobs> valueLabels;

    // Built without an undo manager: history comes only from the processor's transactions.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> knobAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;

    std::array<KnobCaption, numKnobs> knobCaptions;

    // Written by resized; the painted meters and captions use geometry of their own.
    juce::Rectangle<float> inputColumn, outputColumn, brandArea;

    bool powerOn = true; // the panel's copy of "power", refreshed by the timer
    float clipDisplay = 0.0f; // smoothed clip amount, 0 ... 1
    std::shared_ptr<juce::Drawable> logoDrawable;
    std::function<MeterSnapshot()> meterSource;

    // Backdrop, header and the fixed parts of the contents at the panel's size, drawn for
    // fixedLayerPowerOn; emptied by resized. Message thread only.
    juce::Image fixedLayer;
    bool fixedLayerPowerOn = true;
    bool fixedLayerCaching = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevalonGUI)
};
