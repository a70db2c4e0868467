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

# Stable identity of the LV2 plug-in: hosts store it in their sessions.
set(BREVALON_LV2_URI "https://ostrel.audio/plugins/brevalon")

juce_add_plugin(Brevalon
    PRODUCT_NAME "Brevalon"
    COMPANY_NAME "${BREVALON_COMPANY_NAME}"
    BUNDLE_ID com.ostrelaudio.brevalon
    COMPANY_WEBSITE "${BREVALON_WEBSITE}"
    # A mailto: address, as the VST3 factory information and the LV2 maintainer's foaf:mbox expect
    # (without it the LV2 manifest names a relative file).
    COMPANY_EMAIL "mailto:support@ostrel.audio"
    DESCRIPTION "Brevalon"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Ostr
    PLUGIN_CODE Brvl
    FORMATS ${BREVALON_FORMATS}
    VST3_AUTO_MANIFEST ${BREVALON_VST3_AUTO_MANIFEST}
    LV2URI "${BREVALON_LV2_URI}"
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
    target_compile_definitions(Brevalon_LV2 PRIVATE JucePlugin_LV2URI="${BREVALON_LV2_URI}")
endif()

# The format targets compile only JUCE's wrapper sources, whose warnings are JUCE's to mend; they
# would only bury ours (the Windows build's VST3 wrapper alone prints dozens).
foreach(format IN LISTS BREVALON_FORMATS)
    target_compile_options(Brevalon_${format} PRIVATE -w)
endforeach()

target_sources(Brevalon PRIVATE "${CMAKE_SOURCE_DIR}/src/PluginEntry.cpp")
target_link_libraries(Brevalon PRIVATE brevalon_core)
brevalon_own_code(Brevalon)

# brevalon_bundle_path(OUT BUILD_DIR CONFIG FORMAT): where juce_add_plugin leaves the VST3 or LV2
# bundle in a build folder (this one, or the Windows cross build's) of the given configuration.
# scripts/lib/common.sh (bundle_path) names the same place for the scripts.
function(brevalon_bundle_path out build_dir config format)
    string(TOLOWER "${format}" extension)
    set(${out} "${build_dir}/Brevalon_artefacts/${config}/${format}/Brevalon.${extension}" PARENT_SCOPE)
endfunction()

brevalon_bundle_path(bundle "${CMAKE_BINARY_DIR}" "${CMAKE_BUILD_TYPE}" VST3)
set(BREVALON_VST3_BUNDLE "${bundle}" CACHE INTERNAL "Built VST3 bundle")
brevalon_bundle_path(bundle "${CMAKE_BINARY_DIR}" "${CMAKE_BUILD_TYPE}" LV2)
set(BREVALON_LV2_BUNDLE "${bundle}" CACHE INTERNAL "Built LV2 bundle")

# The licence and the notices of what the module contains travel inside each bundle: a VST3's in
# Contents/Resources (beside moduleinfo.json), an LV2's at its root beside its manifest.
set(BREVALON_LICENCE_FILES "${CMAKE_SOURCE_DIR}/LICENSE" "${CMAKE_SOURCE_DIR}/THIRD_PARTY_NOTICES.txt")
foreach(format VST3 LV2)
    if(NOT TARGET Brevalon_${format})
        continue()
    endif()
    brevalon_bundle_path(bundle "${CMAKE_BINARY_DIR}" "${CMAKE_BUILD_TYPE}" ${format})
    set(destination "${bundle}")
    if(format STREQUAL "VST3")
        set(destination "${bundle}/Contents/Resources")
    endif()
    add_custom_command(TARGET Brevalon_${format} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${destination}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${BREVALON_LICENCE_FILES} "${destination}"
        VERBATIM)
endforeach()
