# The include rule of the source folders: each folder includes only itself
# and the folders beneath it; users and areas never include each other and
# nothing includes app. Run as
#   cmake -DSOURCE_DIR=<dir holding the layer folders> -P check_includes.cmake
# and it fails, naming every file and include, on the first break of it.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not given")
endif()

# Each folder and the folders its files may include.
set(allowed_screen screen)
set(allowed_bbs    bbs)
set(allowed_frame  frame screen bbs)
set(allowed_users  users frame screen bbs)
set(allowed_areas  areas frame screen bbs)
set(allowed_app    app users areas frame screen bbs)
set(layers screen bbs frame users areas app)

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
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n  " report)
  message(FATAL_ERROR "includes that go up or sideways:\n  ${report}")
endif()
