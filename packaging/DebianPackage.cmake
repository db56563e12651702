# The Debian package quorvell-sysex-converter_<version>_amd64.deb (CPack DEB): both programs, the
# desktop entry with its icon, file type and metainfo, the manual pages, copyright and changelog.
# Its version, maintainer and release date come from the latest entry of packaging/changelog, whose
# version must be project(VERSION).

if(NOT QUORVELL_BUILD_GUI)
    message(FATAL_ERROR "QUORVELL_PACKAGING needs QUORVELL_BUILD_GUI (the package holds the window)")
endif()
include(GNUInstallDirs)
find_program(QUORVELL_GZIP gzip REQUIRED)
find_program(QUORVELL_DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)

set(changelog ${CMAKE_CURRENT_SOURCE_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
foreach(field Version Maintainer Timestamp)
    execute_process(COMMAND ${QUORVELL_DPKG_PARSECHANGELOG} -l ${changelog} -S ${field}
                    OUTPUT_VARIABLE changelog_${field} OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT changelog_Version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog's latest entry is ${changelog_Version}, the project "
                        "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
# The release date (YYYY-MM-DD) for the metainfo; SOURCE_DATE_EPOCH dates the manual pages.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d "@${changelog_Timestamp}" +%Y-%m-%d
                OUTPUT_VARIABLE QUORVELL_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d "@${changelog_Timestamp}" "+%B %Y"
                OUTPUT_VARIABLE QUORVELL_RELEASE_MONTH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${QUORVELL_PACKAGE_NAME})
set(out ${CMAKE_CURRENT_BINARY_DIR})

# --- programs -------------------------------------------------------------------------------
# The application keeps its build name (build/app/QuorvellSysexConverter) and is installed under
# the lower-case command. Both are stripped as Debian wants its binaries.
install(PROGRAMS $<TARGET_FILE:syx2qvel> DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS $<TARGET_FILE:QuorvellSysexConverter> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME ${QUORVELL_APP_COMMAND})
foreach(program syx2qvel ${QUORVELL_APP_COMMAND})
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                      --remove-section=.comment --remove-section=.note
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)")
endforeach()

# --- manual pages ---------------------------------------------------------------------------
# Both written by hand (each option and command described, the tests check them against
# --help), dated by the changelog's latest entry.
foreach(page syx2qvel ${QUORVELL_APP_COMMAND})
    configure_file(man/${page}.1.in ${out}/${page}.1 @ONLY)
    add_custom_command(
        OUTPUT ${out}/${page}.1.gz
        COMMAND ${QUORVELL_GZIP} -9nkf ${out}/${page}.1
        DEPENDS ${out}/${page}.1)
endforeach()
# The changelog as Debian keeps it: gzip without a name or time stamp.
add_custom_command(
    OUTPUT ${out}/changelog.gz
    COMMAND ${QUORVELL_GZIP} -9n --stdout ${changelog} > ${out}/changelog.gz
    DEPENDS ${changelog})
add_custom_target(package_files ALL
                  DEPENDS ${out}/syx2qvel.1.gz ${out}/${QUORVELL_APP_COMMAND}.1.gz ${out}/changelog.gz)
install(FILES ${out}/syx2qvel.1.gz ${out}/${QUORVELL_APP_COMMAND}.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${out}/changelog.gz DESTINATION ${doc_dir})

# --- copyright ------------------------------------------------------------------------------
# Machine-readable: the program under GPL-3+, the embedded fonts under OFL-1.1, whose text
# follows as a formatted block (every line indented by one space, empty lines as " .").
file(READ ${PROJECT_SOURCE_DIR}/resources/fonts/OFL.txt ofl_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/fonts/OFL.txt)
string(STRIP "${ofl_text}" ofl_text)
string(REGEX REPLACE "[ \t]+\n" "\n" ofl_text "${ofl_text}")
string(REPLACE "\n" "\n " ofl_text " ${ofl_text}")
string(REPLACE "\n \n" "\n .\n" ofl_text "${ofl_text}")
string(REPLACE "\n \n" "\n .\n" ofl_text "${ofl_text}")
set(QUORVELL_OFL_TEXT "${ofl_text}")
configure_file(copyright.in ${out}/copyright @ONLY)
install(FILES ${out}/copyright DESTINATION ${doc_dir})

# --- desktop integration --------------------------------------------------------------------
configure_file(desktop/app.desktop.in ${out}/${QUORVELL_APP_ID}.desktop @ONLY)
configure_file(desktop/app.metainfo.xml.in ${out}/${QUORVELL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${out}/${QUORVELL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${out}/${QUORVELL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The .syx file type (shared-mime-info has none).
install(FILES desktop/sysex-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${QUORVELL_PACKAGE_NAME}.xml)
install(FILES icons/${QUORVELL_APP_COMMAND}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
file(GLOB icon_pngs CONFIGURE_DEPENDS icons/png/*.png)
foreach(png IN LISTS icon_pngs)
    get_filename_component(size ${png} NAME_WE)
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${QUORVELL_APP_COMMAND}.png)
endforeach()

# --- the package ----------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QUORVELL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvell SysEx Conversion Tool developers")
set(CPACK_PACKAGE_CONTACT "${changelog_Maintainer}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QUORVELL_SUMMARY}")
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the long description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "For owners of Oberheim Xpander and Matrix-12 synthesizers who play the
software instrument Velkor Quorvell: the Quorvell SysEx Conversion Tool
turns the synthesizers' patch dumps of single and multi patches into one
collection file (.qvelCol) that the instrument imports. It reads SysEx
dumps (.syx), Standard MIDI Files holding them (.mid, .smf) and .zip
archives of these. Every patch becomes a complete parameter set of the
instrument: oscillators, filter, envelopes, LFOs, tracking generators,
ramps, lag and modulation matrix, and for multi patches the zones, mixer
and voices.

The package holds the converter window, where dumps are dropped, listed,
renamed and converted, and syx2qvel, a command-line tool that does the
same for many dumps at once.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${changelog_Maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORVELL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE loads the X11 libraries at run time (dlopen), where dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2")
# With zenity or kdialog installed the open and save dialogs are theirs; without, the program's
# own. Only suggested: on a system without a desktop toolkit either pulls in a hundred packages.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "zenity | kdialog")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
