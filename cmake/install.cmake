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

# The installed program is stripped (the release file is a tenth of the size); its debug information goes to
# .debug/tavimore.debug beside it, where gdb looks, linked by .gnu_debuglink.
foreach(component Unspecified update_e2e)
  install(CODE "
    set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tavimore\")
    get_filename_component(folder \"\${program}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}/.debug\")
    foreach(step
        \"${CMAKE_OBJCOPY};--only-keep-debug;\${program};\${folder}/.debug/tavimore.debug\"
        \"${CMAKE_OBJCOPY};--strip-all;--remove-section=.gnu_debuglink;--add-gnu-debuglink=\${folder}/.debug/tavimore.debug;\${program}\")
      execute_process(COMMAND \${step} RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"stripping \${program} failed: \${step}\")
      endif()
    endforeach()
  " COMPONENT ${component} ${exclude})
  set(exclude EXCLUDE_FROM_ALL)
endforeach()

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
