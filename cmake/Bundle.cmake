# The asset bundle: the UI build output, compressed into the program at build time.
# A bundle marked LATER may be configured before its UI is built (the test UI is built only for
# the tests): its folder is made empty, and the globbed inputs make the build reconfigure once
# the UI lands in it.
function(quillet_asset_bundle target function input_dir)
  if(NOT IS_DIRECTORY "${input_dir}")
    if(ARGV3 STREQUAL "LATER")
      file(MAKE_DIRECTORY "${input_dir}")
    else()
      message(FATAL_ERROR "${input_dir} does not exist: build the UI first (npm run build), or use `make`")
    endif()
  endif()
  file(GLOB_RECURSE _inputs CONFIGURE_DEPENDS "${input_dir}/*")
  set(_out "${CMAKE_BINARY_DIR}/bundle/${target}")
  add_custom_command(
    OUTPUT "${_out}/${function}.cpp" "${_out}/${function}.S" "${_out}/${function}.bin"
    COMMAND quillet_bundle_gen "${input_dir}" "${_out}" ${function}
    DEPENDS quillet_bundle_gen ${_inputs}
    COMMENT "Compressing ${input_dir} into the asset bundle ${function}"
    VERBATIM)
  set_source_files_properties("${_out}/${function}.S" PROPERTIES OBJECT_DEPENDS "${_out}/${function}.bin")
  add_library(${target} STATIC "${_out}/${function}.cpp" "${_out}/${function}.S")
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/src")
endfunction()

if(QUILLET_FUZZ)
  return()
endif()

quillet_asset_bundle(quillet_app_bundle app_bundle "${QUILLET_UI_BUILD_DIR}")
quillet_asset_bundle(quillet_test_bundle app_bundle "${QUILLET_UI_TEST_BUILD_DIR}" LATER)

set(_icon_out "${CMAKE_BINARY_DIR}/icon")
add_custom_command(
  OUTPUT "${_icon_out}/window_icon.S" "${_icon_out}/window_icon.rgba"
  COMMAND quillet_icon_rgba "${CMAKE_SOURCE_DIR}/icons/32x32.png" "${_icon_out}"
  DEPENDS quillet_icon_rgba "${CMAKE_SOURCE_DIR}/icons/32x32.png"
  COMMENT "Converting the window icon to raw RGBA"
  VERBATIM)
set_source_files_properties("${_icon_out}/window_icon.S" PROPERTIES OBJECT_DEPENDS "${_icon_out}/window_icon.rgba")
add_library(quillet_window_icon STATIC "${_icon_out}/window_icon.S")
