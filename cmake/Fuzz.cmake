# The fuzzing build (make fuzz): clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# over the plain C++ parsers. It needs no UI build: request paths are resolved against the fixture bundle.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzzing build needs clang (CC=clang CXX=clang++)")
endif()
set(QUILLET_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_compile_options(${QUILLET_SANITIZE_FLAGS} -fsanitize=fuzzer-no-link)
add_link_options(${QUILLET_SANITIZE_FLAGS})
