# The installed layout: the program, its desktop entry, its icon in the hicolor theme and its AppStream
# metainfo. A per-user install (--prefix ~/.local) is one the updater can replace in place.
include(GNUInstallDirs)
set(TAVIMORE_APP_ID app.tavimore.desktop)

install(TARGETS tavimore RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The update tests' program for their own server and key, put in the installed program's place on request
# (`cmake --install <build> --component update_e2e`); it must be built first.
# The installed program is newer than the build's file once stripped, so it goes first: CMake would keep it.
install(CODE "file(REMOVE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tavimore\")"
  COMPONENT update_e2e EXCLUDE_FROM_ALL)
install(PROGRAMS $<TARGET_FILE_DIR:tavimore>/tavimore_update_e2e DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME tavimore COMPONENT update_e2e EXCLUDE_FROM_ALL)

# The installed program is stripped (the release file is a tenth of the size) and names its debug information,
# .debug/tavimore.debug beside it where gdb looks, by .gnu_debuglink. That information (about 25 times the
# program) is kept in the build folder and installed only when asked: `--component debug` puts the debug file
# of the program installed last beside it. A debug file left by an earlier install no longer matches: it goes.
set(TAVIMORE_DEBUG_FILE ${CMAKE_BINARY_DIR}/install-debug/tavimore.debug)
foreach(component Unspecified update_e2e)
  install(CODE "
    set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tavimore\")
    get_filename_component(folder \"\${program}\" DIRECTORY)
    file(MAKE_DIRECTORY \"${CMAKE_BINARY_DIR}/install-debug\")
    foreach(step
        \"${CMAKE_OBJCOPY};--only-keep-debug;\${program};${TAVIMORE_DEBUG_FILE}\"
        \"${CMAKE_OBJCOPY};--strip-all;--remove-section=.gnu_debuglink;--add-gnu-debuglink=${TAVIMORE_DEBUG_FILE};\${program}\")
      execute_process(COMMAND \${step} RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"stripping \${program} failed: \${step}\")
      endif()
    endforeach()
    file(REMOVE \"\${folder}/.debug/tavimore.debug\")
    file(GLOB others \"\${folder}/.debug/*\")
    if(IS_DIRECTORY \"\${folder}/.debug\" AND NOT others)
      file(REMOVE_RECURSE \"\${folder}/.debug\")
    endif()
  " COMPONENT ${component} ${exclude})
  set(exclude EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${TAVIMORE_DEBUG_FILE} DESTINATION ${CMAKE_INSTALL_BINDIR}/.debug COMPONENT debug EXCLUDE_FROM_ALL)

# The entry names the installed program by its full path, which is known only when installing.
install(CODE "
  set(exec \"\\\"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tavimore\\\"\")
  string(REPLACE \"\\\\\" \"\\\\\\\\\" exec \"\${exec}\")
  file(READ \"${PROJECT_SOURCE_DIR}/packaging/${TAVIMORE_APP_ID}.desktop.in\" entry)
  string(REPLACE \"@EXEC@\" \"\${exec}\" entry \"\${entry}\")
  set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${TAVIMORE_APP_ID}.desktop\")
  message(STATUS \"Installing: \${target}\")
  file(WRITE \"\${target}\" \"\${entry}\")
")

foreach(size 16 32 48 64 128 256)
  install(FILES icons/icon-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${TAVIMORE_APP_ID}.png)
endforeach()
install(FILES web/public/bexona-mark.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${TAVIMORE_APP_ID}.svg)
install(FILES packaging/${TAVIMORE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
