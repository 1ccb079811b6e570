# The sanitizer build (make test-sanitize): the program and its unit tests with AddressSanitizer and
# UndefinedBehaviorSanitizer. Included after the build-time tools, which stay uninstrumented: the
# bundle generator compresses the whole UI and would be many times slower under them.
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
