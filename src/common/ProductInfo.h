#pragma once

#include <juce_core/juce_core.h>

/** The strings that name the product on disk and the editor's geometry constants.
    Built only by makeProductInfo(); the processor and every editor hold their own copy. */
struct ProductInfo
{
    juce::String productName;
    juce::String version;
    juce::String companyFolder;
    float defaultEditorHeightFraction; // of the display's usable height
    float editorAspectRatio; // width / height
    float menuBarHeightFraction; // of the editor height
    float minEditorWidth; // pixels
    float maxEditorWidth; // pixels
};

ProductInfo makeProductInfo();
