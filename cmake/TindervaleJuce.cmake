# How Tindervale uses JUCE.
#
# JUCE's module targets are INTERFACE libraries that carry their sources, so anything linking them
# compiles the modules again. To keep builds fast the project compiles JUCE's modules in exactly two
# kinds of places:
#   * each product's plug-in target (once per product: the plug-in client needs the product's own
#     defines), and
#   * `tinder_juce`, one static library for the tests and benchmarks (with VST3 hosting, so tests can
#     load the built bundles as a host would).
# Our own libraries compile against `tinder_juce_headers` only: the module headers with the same
# configuration defines, and no module sources.

set(TINDER_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_processors juce_audio_formats juce_audio_devices juce_audio_utils
    juce_dsp)

# Configuration shared by every translation unit that sees JUCE headers. They must agree
# everywhere, since our libraries are linked against each product's own copy of the modules.
set(TINDER_JUCE_DEFINES
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=0)

add_library(tinder_juce_headers INTERFACE)
target_include_directories(tinder_juce_headers SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
target_compile_definitions(tinder_juce_headers INTERFACE
    ${TINDER_JUCE_DEFINES}
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    LINUX=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
foreach(module IN LISTS TINDER_JUCE_MODULES)
    target_compile_definitions(tinder_juce_headers INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

# Warnings for the project's own code (JUCE's headers come in as system headers).
add_library(tinder_warnings INTERFACE)
target_compile_options(tinder_warnings INTERFACE -Wall -Wextra -Wshadow -Wno-unused-parameter)

function(tinder_link_juce_modules target visibility)
    foreach(module IN LISTS TINDER_JUCE_MODULES)
        target_link_libraries(${target} ${visibility} juce::${module})
    endforeach()
    target_compile_definitions(${target} ${visibility} ${TINDER_JUCE_DEFINES})
    # g++ 12 misreads JUCE's listener-list iterators as dangling pointers; the modules are not ours
    # to change, so that one false alarm is silenced where they are compiled.
    target_compile_options(${target} PRIVATE -Wno-dangling-pointer)
    target_link_libraries(${target} ${visibility} juce::pkgconfig_JUCE_IMG_LINUX_DEPS z)
endfunction()

# The JUCE modules compiled once for tests and benchmarks.
add_library(tinder_juce STATIC)
tinder_link_juce_modules(tinder_juce PRIVATE)
# Hosting code only in the test copy: the tests load the built bundles as a host would.
target_compile_definitions(tinder_juce PUBLIC JUCE_PLUGINHOST_VST3=1)
target_link_libraries(tinder_juce PUBLIC tinder_juce_headers
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS z)
set_target_properties(tinder_juce PROPERTIES EXCLUDE_FROM_ALL ON)

set(TINDER_VST3_DIR "${CMAKE_BINARY_DIR}/VST3" CACHE INTERNAL "Where the built VST3 bundles land")
set(TINDER_STANDALONE_DIR "${CMAKE_BINARY_DIR}/Standalone" CACHE INTERNAL "Where the programs land")

# tinder_add_product(<target>
#     PRODUCT_NAME "Tindervale Drive" PLUGIN_CODE TndX VST3_CATEGORIES Fx Distortion
#     [IS_SYNTH] [NEEDS_MIDI_INPUT] [NEEDS_MIDI_OUTPUT] [IS_MIDI_EFFECT]
#     LINK <product libraries>)
#
# Makes the product's standalone program (<target>_Standalone) and VST3 bundle (<target>_VST3).
function(tinder_add_product target)
    cmake_parse_arguments(P "IS_SYNTH;NEEDS_MIDI_INPUT;NEEDS_MIDI_OUTPUT;IS_MIDI_EFFECT"
        "PRODUCT_NAME;PLUGIN_CODE" "VST3_CATEGORIES;LINK" ${ARGN})

    juce_add_plugin(${target}
        PRODUCT_NAME "${P_PRODUCT_NAME}"
        COMPANY_NAME "Tindervale Audio"
        COMPANY_WEBSITE ""
        BUNDLE_ID "audio.tindervale.${target}"
        VERSION ${PROJECT_VERSION}
        PLUGIN_MANUFACTURER_CODE Tndv
        PLUGIN_CODE ${P_PLUGIN_CODE}
        FORMATS Standalone VST3
        IS_SYNTH ${P_IS_SYNTH}
        NEEDS_MIDI_INPUT ${P_NEEDS_MIDI_INPUT}
        NEEDS_MIDI_OUTPUT ${P_NEEDS_MIDI_OUTPUT}
        IS_MIDI_EFFECT ${P_IS_MIDI_EFFECT}
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        VST3_CATEGORIES ${P_VST3_CATEGORIES}
        COPY_PLUGIN_AFTER_BUILD TRUE
        VST3_COPY_DIR "${TINDER_VST3_DIR}")

    tinder_link_juce_modules(${target} PRIVATE)
    target_link_libraries(${target} PRIVATE ${P_LINK}
        juce::juce_recommended_config_flags)
    # The product's JUCE modules are compiled into this archive, which the linker reads before the
    # product's own libraries; a module that only the product's code calls (the Drive's
    # oversampler) would be passed over. Naming the archive again after them lets the linker
    # come back for it.
    target_link_libraries(${target} INTERFACE "$<TARGET_FILE:${target}>")

    # The host test loads every product's bundle, so it is built after all of them.
    set_property(GLOBAL APPEND PROPERTY TINDER_VST3_TARGETS ${target}_VST3)

    # A copy of each deliverable lands in one place: build/VST3/<name>.vst3, build/Standalone/<name>.
    add_custom_command(TARGET ${target}_Standalone POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${TINDER_STANDALONE_DIR}"
        COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${target}_Standalone>" "${TINDER_STANDALONE_DIR}/"
        VERBATIM)
endfunction()
