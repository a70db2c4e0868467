# The plug-in formats. juce_add_plugin's own target compiles only the entry point; everything else
# comes from brevalon_core. The Windows cross build makes the VST3 only; its moduleinfo.json is
# written under Wine after the build (cmake/BrevalonWindows.cmake), as JUCE's helper cannot run here.

if(WIN32)
    set(BREVALON_FORMATS VST3)
    set(BREVALON_VST3_AUTO_MANIFEST FALSE)
else()
    set(BREVALON_FORMATS VST3 LV2 Standalone)
    set(BREVALON_VST3_AUTO_MANIFEST TRUE)
endif()

juce_add_plugin(Brevalon
    PRODUCT_NAME "Brevalon"
    COMPANY_NAME "Ostrel Audio"
    BUNDLE_ID com.ostrelaudio.brevalon
    COMPANY_WEBSITE "https://ostrel.audio"
    # A mailto: address, as the VST3 factory information and the LV2 maintainer's foaf:mbox expect
    # (without it the LV2 manifest names a relative file).
    COMPANY_EMAIL "mailto:support@ostrel.audio"
    DESCRIPTION "Brevalon"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Ostr
    PLUGIN_CODE Brvl
    FORMATS ${BREVALON_FORMATS}
    VST3_AUTO_MANIFEST ${BREVALON_VST3_AUTO_MANIFEST}
    # Stable identity of the LV2 plug-in: hosts store it in their sessions.
    LV2URI "https://ostrel.audio/plugins/brevalon"
    LV2_SHARED_LIBRARY_NAME Brevalon
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Dynamics
    COPY_PLUGIN_AFTER_BUILD FALSE)

# Debian's JUCE checks for the URI before JUCE's generated LV2 header defines it, so the wrapper
# gets it on its command line as well.
if(TARGET Brevalon_LV2)
    target_compile_definitions(Brevalon_LV2 PRIVATE JucePlugin_LV2URI="https://ostrel.audio/plugins/brevalon")
endif()

target_sources(Brevalon PRIVATE "${CMAKE_SOURCE_DIR}/src/PluginEntry.cpp")
target_link_libraries(Brevalon PRIVATE brevalon_core)
brevalon_own_code(Brevalon)

set(BREVALON_VST3_BUNDLE "${CMAKE_BINARY_DIR}/Brevalon_artefacts/${CMAKE_BUILD_TYPE}/VST3/Brevalon.vst3"
    CACHE INTERNAL "Built VST3 bundle")

set(BREVALON_LV2_BUNDLE "${CMAKE_BINARY_DIR}/Brevalon_artefacts/${CMAKE_BUILD_TYPE}/LV2/Brevalon.lv2"
    CACHE INTERNAL "Built LV2 bundle")
