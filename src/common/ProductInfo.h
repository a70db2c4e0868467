#pragma once

#include <juce_core/juce_core.h>

/** The strings that name the product on disk and the editor's geometry constants.
    Built only by makeProductInfo(); the processor and every editor hold their own copy. */
struct ProductInfo
{
    juce::String productName;
    juce::String version; // the project's version, from the build
    juce::String companyFolder;
    float defaultEditorHeightFraction = 0.0f; // of the display's usable height
    float editorAspectRatio = 0.0f; // width / height
    float menuBarHeightFraction = 0.0f; // of the editor height
    float minEditorWidth = 0.0f; // pixels
    float maxEditorWidth = 0.0f; // pixels
};

ProductInfo makeProductInfo();
