# The framework, compiled once. Everything else links this through velmora_core;
# the asset generator links it directly, since the core embeds its output.
add_library(velmora_juce STATIC)
target_link_libraries(velmora_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::VELMORA_SYS)
target_compile_definitions(velmora_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_VST=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=1
    INTERFACE
        $<TARGET_PROPERTY:velmora_juce,COMPILE_DEFINITIONS>)
target_include_directories(velmora_juce
    PUBLIC ${PROJECT_SOURCE_DIR}/formats/vst2sdk
    INTERFACE $<TARGET_PROPERTY:velmora_juce,INCLUDE_DIRECTORIES>)
target_compile_options(velmora_juce PRIVATE -w)
if(VELMORA_SANITIZE OR VELMORA_FUZZ)
    # the framework's FLAC reader shifts negative samples left, as libFLAC's own code does
    target_compile_options(velmora_juce PRIVATE -fno-sanitize=shift-base)
endif()
