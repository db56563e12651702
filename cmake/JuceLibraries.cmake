# JUCE's module targets are INTERFACE libraries that add the module sources to every target that
# links them. Compile them once instead, into two static libraries that every project target
# links: juce_base (core, events, data structures: all the engine, the collection writer and the
# command-line tool need) and juce_gui (graphics and widgets, on top of juce_base). juce_gui takes
# only the sources of its own modules, so no module is compiled twice.

set(QUORVELL_JUCE_DEFINITIONS
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=0
    # A debug build would print "JUCE v7.0.5" to standard error at start, into syx2qvel's output.
    JUCE_DISABLE_JUCE_VERSION_PRINTING=1)

function(quorvell_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;BASE" ${ARGN})
    add_library(${name} STATIC)
    foreach(module IN LISTS ARG_MODULES)
        # Read the property itself: the generator expression would follow the module's
        # dependencies and add juce_core's sources to juce_gui as well.
        get_target_property(sources ${module} INTERFACE_SOURCES)
        target_sources(${name} PRIVATE ${sources})
        target_include_directories(${name} PUBLIC
            $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${name} PUBLIC
            $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
        target_compile_options(${name} PUBLIC
            $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_OPTIONS>)
        # The module's system libraries and packages, without its module dependencies.
        get_target_property(libs ${module} INTERFACE_LINK_LIBRARIES)
        if(libs)
            foreach(lib IN LISTS libs)
                if(NOT lib MATCHES "^juce_")
                    target_link_libraries(${name} PUBLIC ${lib})
                endif()
            endforeach()
        endif()
    endforeach()
    target_compile_definitions(${name} PUBLIC ${QUORVELL_JUCE_DEFINITIONS})
    if(ARG_BASE)
        target_link_libraries(${name} PUBLIC ${ARG_BASE})
    endif()
    # JUCE's own sources are not project code: no project warnings for them.
    target_compile_options(${name} PRIVATE -w)
endfunction()

quorvell_add_juce_library(juce_base MODULES juce_core juce_events juce_data_structures)
find_package(ZLIB REQUIRED)
target_link_libraries(juce_base PUBLIC ZLIB::ZLIB)

if(QUORVELL_BUILD_GUI)
    quorvell_add_juce_library(juce_gui MODULES juce_graphics juce_gui_basics BASE juce_base)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_link_libraries(juce_gui PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    elseif(WIN32)
        # The Windows build links static libpng and libjpeg made by scripts/build-windows.
        find_package(PNG REQUIRED)
        find_package(JPEG REQUIRED)
        target_link_libraries(juce_gui PUBLIC PNG::PNG JPEG::JPEG)
    endif()
endif()
