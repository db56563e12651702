# The Windows programs: each .exe gets the application icon and a version resource (windres), and
# install rules lay out the zip's folder:
#   QuorvellSysexConverter.exe, syx2qvel.exe, LICENSE.txt, OFL.txt (the fonts), README.txt
# (every text with CRLF line ends). scripts/package runs
#   cmake --install build-windows --prefix <folder> --component windows_zip
# and zips that folder as QuorvellSysexConverter-<version>-windows-x64.zip; then makes the
# installer QuorvellSysexConverter-<version>-windows-x64-setup.exe of the same folder with
# makensis and the script configured here (build-windows/packaging/Installer.nsi).

set(QUORVELL_ICON_FILE ${CMAKE_CURRENT_SOURCE_DIR}/icons/${QUORVELL_APP_COMMAND}.ico)
# The maker named in the version resources and in "Apps & features".
set(QUORVELL_PUBLISHER "The Quorvell SysEx Conversion Tool developers")

# quorvell_add_version_resource(TARGET DESCRIPTION): the icon and version resource of TARGET.
function(quorvell_add_version_resource target description)
    set(QUORVELL_FILE_DESCRIPTION "${description}")
    set(QUORVELL_FILE_NAME ${target}.exe)
    set(QUORVELL_INTERNAL_NAME ${target})
    set(rc_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/VersionResource.rc.in ${rc_file} @ONLY)
    target_sources(${target} PRIVATE ${rc_file})
    set_property(SOURCE ${rc_file} APPEND PROPERTY OBJECT_DEPENDS ${QUORVELL_ICON_FILE})
endfunction()

quorvell_add_version_resource(syx2qvel "syx2qvel: ${QUORVELL_SUMMARY}")
install(TARGETS syx2qvel RUNTIME DESTINATION . COMPONENT windows_zip)
if(TARGET QuorvellSysexConverter)
    quorvell_add_version_resource(QuorvellSysexConverter "${QUORVELL_APP_TITLE}")
    install(TARGETS QuorvellSysexConverter RUNTIME DESTINATION . COMPONENT windows_zip)
endif()

# The texts beside the programs, with the line ends Notepad shows (the licences hold no "@", so
# @ONLY copies them unchanged).
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/README.txt.in
               ${CMAKE_CURRENT_BINARY_DIR}/zip/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/zip/LICENSE.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/resources/fonts/OFL.txt ${CMAKE_CURRENT_BINARY_DIR}/zip/OFL.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zip/README.txt ${CMAKE_CURRENT_BINARY_DIR}/zip/LICENSE.txt
              ${CMAKE_CURRENT_BINARY_DIR}/zip/OFL.txt
        DESTINATION . COMPONENT windows_zip)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/Installer.nsi.in ${CMAKE_CURRENT_BINARY_DIR}/Installer.nsi @ONLY)
