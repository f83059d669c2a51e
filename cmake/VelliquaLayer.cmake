# Every layer is one static library built from all sources in its folder, so
# adding a unit never means touching a build file. PRIVATE_LIBS serve the
# layer's own units: their headers and settings do not reach the layers above.
function(velliqua_layer name)
  cmake_parse_arguments(L "" "" "LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(_ex IN LISTS L_EXCLUDE)
    list(FILTER _src EXCLUDE REGEX "${_ex}")
  endforeach()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# Adds the units of the calling folder to the targets of a layer that is split
# into folders: sources ending in ".Gui.cpp" need a display and go to GUI, the
# files named after LIBRARY_ONLY <target> (parts of a unit that only callers
# outside the program use) go to that target, everything else to the first.
function(velliqua_units target)
  cmake_parse_arguments(U "" "GUI" "LIBRARY_ONLY" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(U_LIBRARY_ONLY)
    list(POP_FRONT U_LIBRARY_ONLY _library)
    foreach(_f IN LISTS U_LIBRARY_ONLY)
      list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/${_f})
      target_sources(${_library} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${_f})
    endforeach()
  endif()
  set(_gui ${_src})
  list(FILTER _gui INCLUDE REGEX "\\.Gui\\.cpp$")
  list(FILTER _src EXCLUDE REGEX "\\.Gui\\.cpp$")
  if(_gui)
    if(NOT U_GUI)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: display-bound sources need a GUI target")
    endif()
    target_sources(${U_GUI} PRIVATE ${_gui})
  endif()
  target_sources(${target} PRIVATE ${_src})
endfunction()

# One test executable per tests/<layer>/*_test.cpp file, run through CTest.
function(velliqua_tests layer)
  cmake_parse_arguments(T "GUI" "" "LIBS" ${ARGN})
  if(T_GUI)
    set(_main velliqua_gui_test_main)
  else()
    set(_main velliqua_test_main)
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(_t IN LISTS _tests)
    get_filename_component(_n ${_t} NAME_WE)
    set(_target ${layer}_${_n})
    add_executable(${_target} ${_t})
    target_link_libraries(${_target} PRIVATE ${T_LIBS} ${_main} GTest::gtest GTest::gmock)
    gtest_discover_tests(${_target}
      DISCOVERY_TIMEOUT 60
      # The source and build folders reach the tests as compile definitions of
      # the test support library (TestSupport::SourceDir/BinaryDir).
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endforeach()
endfunction()
