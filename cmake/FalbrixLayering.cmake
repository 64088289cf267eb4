# The core links no Qt: a Qt include there must fail to build, because no Qt
# include path ever reaches these targets. falbrix_core_library keeps it
# that way: configuring fails when a core library reaches Qt through any of
# its link dependencies, directly or through a library that links Qt. The
# test runs at the end of the configure step, when every target it may reach
# exists and has all its dependencies.

# Sets result to the chain "a -> b -> Qt6::Gui" by which item reaches Qt, or
# to nothing. Every target is followed once per check.
function(_falbrix_qt_chain item chain result)
  string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" item "${item}")
  set(${result} "" PARENT_SCOPE)
  if(item MATCHES "Qt")
    set(${result} "${chain} -> ${item}" PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET "${item}")
    return()
  endif()
  get_property(seen GLOBAL PROPERTY _falbrix_seen)
  if(item IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _falbrix_seen "${item}")
  get_target_property(imported ${item} IMPORTED)
  set(libs "")
  if(NOT imported)
    get_target_property(libs ${item} LINK_LIBRARIES)
  endif()
  get_target_property(ilibs ${item} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    if(lib MATCHES "-NOTFOUND$" OR lib MATCHES "^::@")
      continue()
    endif()
    _falbrix_qt_chain("${lib}" "${chain} -> ${item}" found)
    if(found)
      set(${result} "${found}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(_falbrix_check_core_library target)
  set_property(GLOBAL PROPERTY _falbrix_seen "")
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    if(lib MATCHES "-NOTFOUND$" OR lib MATCHES "^::@")
      continue()
    endif()
    _falbrix_qt_chain("${lib}" "${target}" chain)
    if(chain)
      message(FATAL_ERROR "${target} is a core library and must not link Qt: ${chain}")
    endif()
  endforeach()
endfunction()

function(falbrix_core_library target)
  # A deferred call expands its arguments when it runs; EVAL fixes the name now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
    CALL _falbrix_check_core_library [[${target}]])")
endfunction()
