# `cmake --install`: the program folder goes whole to PREFIX/lib/korvane, because both
# programs find their settings file, the simulator adapter, the examples, the help file and
# the automation servers beside themselves. Around it: launchers in PREFIX/bin, menu entries,
# file types and icons under PREFIX/share.
#
# The programs write korvane.ini into their own folder, so the default prefix is one the
# user owns.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND NOT "$ENV{HOME}" STREQUAL "")
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()

# scripts/uninstall.sh knows these names too.
set(KORVANE_INSTALL_PROGRAM_DIR lib/korvane)
set(KORVANE_INSTALL_MANIFEST installed-files.txt)

add_subdirectory(tools/icon_writer)

# The folders the install creates are recorded before anything is copied, so that an
# uninstall removes these and no folder that was there before.
install(CODE "set(KORVANE_PROGRAM_DIR_REL \"${KORVANE_INSTALL_PROGRAM_DIR}\")
set(KORVANE_MANIFEST_NAME \"${KORVANE_INSTALL_MANIFEST}\")
set(KORVANE_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
set(KORVANE_BINARY_DIR \"${PROJECT_BINARY_DIR}\")")
install(CODE [==[
    cmake_path(SET korvane_prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
    string(REGEX REPLACE "(.)/+$" "\\1" korvane_prefix "${korvane_prefix}")
    set(korvane_root "$ENV{DESTDIR}${korvane_prefix}")
    set(korvane_created_dirs)
    foreach(dir bin lib "${KORVANE_PROGRAM_DIR_REL}" "${KORVANE_PROGRAM_DIR_REL}/examples"
            "${KORVANE_PROGRAM_DIR_REL}/automation" share share/applications share/mime
            share/mime/packages share/icons share/icons/hicolor share/icons/hicolor/32x32
            share/icons/hicolor/32x32/apps share/icons/hicolor/64x64
            share/icons/hicolor/64x64/apps)
        if(NOT EXISTS "${korvane_root}/${dir}")
            list(APPEND korvane_created_dirs "${dir}")
        endif()
    endforeach()
    # An install over an earlier one keeps what the earlier one recorded.
    set(korvane_manifest "${korvane_root}/${KORVANE_PROGRAM_DIR_REL}/${KORVANE_MANIFEST_NAME}")
    set(korvane_previous_lines)
    if(EXISTS "${korvane_manifest}")
        file(STRINGS "${korvane_manifest}" korvane_previous_lines)
    endif()
]==])

install(TARGETS korvane wendrak spice3 RUNTIME DESTINATION ${KORVANE_INSTALL_PROGRAM_DIR})
install(FILES help/KORVANE.html DESTINATION ${KORVANE_INSTALL_PROGRAM_DIR})
file(GLOB KORVANE_INSTALL_DECKS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.cir)
install(FILES ${KORVANE_INSTALL_DECKS} DESTINATION ${KORVANE_INSTALL_PROGRAM_DIR}/examples)
install(FILES ${KORVANE_PROGRAM_DIR}/Quillet.XLS DESTINATION ${KORVANE_INSTALL_PROGRAM_DIR})
install(PROGRAMS tools/calc/Excel.Application
        DESTINATION ${KORVANE_INSTALL_PROGRAM_DIR}/automation)
install(FILES packaging/automation-README.txt
        DESTINATION ${KORVANE_INSTALL_PROGRAM_DIR}/automation RENAME README.txt)
install(FILES docs/automation-protocol.md DESTINATION ${KORVANE_INSTALL_PROGRAM_DIR}/automation)

# Launchers: relative symbolic links, so they hold under any prefix and DESTDIR. The
# programs resolve the link to find their folder.
foreach(program korvane wendrak)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/launchers)
    file(CREATE_LINK ../${KORVANE_INSTALL_PROGRAM_DIR}/${program}
         ${PROJECT_BINARY_DIR}/launchers/${program} SYMBOLIC)
    install(FILES ${PROJECT_BINARY_DIR}/launchers/${program} DESTINATION bin)
endforeach()

install(FILES packaging/korvane-spice.xml DESTINATION share/mime/packages)
install(FILES ${KORVANE_ICON_32} DESTINATION share/icons/hicolor/32x32/apps)
install(FILES ${KORVANE_ICON_64} DESTINATION share/icons/hicolor/64x64/apps)

# Menu entries name the installed programs by absolute path, known only at install time.
install(CODE [==[
    foreach(program korvane wendrak)
        set(target "${korvane_prefix}/${KORVANE_PROGRAM_DIR_REL}/${program}")
        # Exec is a quoted argument inside a string value: both levels of escaping apply.
        string(REPLACE "\\" "\\\\\\\\" exec "${target}")
        string(REPLACE "\"" "\\\\\"" exec "${exec}")
        string(REPLACE "$" "\\\\$" exec "${exec}")
        string(REPLACE "`" "\\\\`" exec "${exec}")
        string(REPLACE "%" "%%" exec "${exec}")
        set(KORVANE_DESKTOP_EXEC "\"${exec}\"")
        string(REPLACE "\\" "\\\\" KORVANE_DESKTOP_TRY_EXEC "${target}")
        configure_file("${KORVANE_SOURCE_DIR}/packaging/${program}.desktop.in"
                       "${KORVANE_BINARY_DIR}/packaging/${program}.desktop" @ONLY)
        file(INSTALL DESTINATION "${korvane_prefix}/share/applications" TYPE FILE
             FILES "${KORVANE_BINARY_DIR}/packaging/${program}.desktop")
    endforeach()
]==])

# Last: the program folder's own list of what was installed, relative to the prefix, for
# scripts/uninstall.sh ("dir" lines name folders the install created).
install(CODE [==[
    set(korvane_lines ${korvane_previous_lines})
    foreach(dir IN LISTS korvane_created_dirs)
        list(APPEND korvane_lines "dir ${dir}")
    endforeach()
    foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        cmake_path(SET installed NORMALIZE "${installed}")
        string(FIND "${installed}" "${korvane_root}/" at)
        if(at EQUAL 0)
            string(LENGTH "${korvane_root}/" skip)
            string(SUBSTRING "${installed}" ${skip} -1 relative)
            list(APPEND korvane_lines "file ${relative}")
        endif()
    endforeach()
    list(APPEND korvane_lines "file ${KORVANE_PROGRAM_DIR_REL}/${KORVANE_MANIFEST_NAME}")
    list(REMOVE_DUPLICATES korvane_lines)
    string(REPLACE ";" "\n" korvane_content "${korvane_lines}")
    message(STATUS "Installing: ${korvane_manifest}")
    file(WRITE "${korvane_manifest}" "${korvane_content}\n")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${korvane_manifest}")
]==])
