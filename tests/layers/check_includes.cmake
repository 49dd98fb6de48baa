# The include rule of the source folders: each folder includes only itself
# and the folders beneath it; users and areas never include each other and
# nothing includes app. The host's file headers are included only by the
# platform folder and by the terminal backend: the files that include
# curses, the terminal description's header or the backend's own header.
# The Windows host's headers are included only by platform/windows and by
# the console backend (screen/console.cpp). Run as
#   cmake -DSOURCE_DIR=<dir holding the layer folders> -P check_includes.cmake
# and it fails, naming every file and include, on the first break of it.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not given")
endif()

# Each folder and the folders its files may include.
set(allowed_platform platform)
set(allowed_screen screen bbs platform)
set(allowed_bbs    bbs platform)
set(allowed_frame  frame screen bbs platform)
set(allowed_users  users frame screen bbs platform)
set(allowed_areas  areas frame screen bbs platform)
set(allowed_app    app users areas frame screen bbs platform)
set(layers platform bbs screen frame users areas app)
set(host_file_headers "unistd\\.h|fcntl\\.h|sys/stat\\.h|sys/types\\.h|dirent\\.h|signal\\.h|csignal")
# Matched whatever the case of their letters, as Windows finds them.
set(windows_headers "windows|winbase|wincon|winnt|winuser|winerror|fileapi|handleapi|processenv|consoleapi|shellapi|shlwapi|io|conio|direct|process|share")

set(broken "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*$" "\\1" folder "${line}")
      list(FIND layers "${folder}" is_layer)
      list(FIND allowed_${layer} "${folder}" is_allowed)
      if(is_layer GREATER -1 AND is_allowed EQUAL -1)
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        string(STRIP "${line}" line)
        list(APPEND broken "${name}: ${line}")
      endif()
    endforeach()
    if(NOT layer STREQUAL "platform")
      file(STRINGS "${source}" host_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<(${host_file_headers})>")
      file(STRINGS "${source}" curses_includes
           REGEX "^[ \t]*#[ \t]*include[ \t]*(<(curses|term)\\.h>|\"screen/backend\\.h\")")
      get_filename_component(file_name "${source}" NAME)
      if(host_includes AND NOT curses_includes AND NOT (layer STREQUAL "screen" AND file_name STREQUAL "backend.h"))
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        foreach(line IN LISTS host_includes)
          string(STRIP "${line}" line)
          list(APPEND broken "${name}: ${line} (host file headers belong to platform)")
        endforeach()
      endif()
    endif()
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    if(NOT name MATCHES "^platform/windows/" AND NOT name STREQUAL "screen/console.cpp")
      file(STRINGS "${source}" all_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
      foreach(line IN LISTS all_includes)
        string(TOLOWER "${line}" lower)
        if(lower MATCHES "^[ \t]*#[ \t]*include[ \t]*<(${windows_headers})\\.h>")
          string(STRIP "${line}" line)
          list(APPEND broken "${name}: ${line} (Windows host headers belong to platform/windows and the console backend)")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n  " report)
  message(FATAL_ERROR "includes that go up or sideways, or past the platform:\n  ${report}")
endif()
