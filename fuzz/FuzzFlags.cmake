# Compiler flags of the fuzz build: everything that is compiled (the
# application library and the targets) gets coverage for libFuzzer and the
# AddressSanitizer and UndefinedBehaviorSanitizer checks; only the targets
# link libFuzzer's driver (fuzz/CMakeLists.txt).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VF_FUZZ needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-14)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
  # clang 14 cannot emit the function-type check's prologue for the split
  # parts of a coroutine ("Cannot represent a difference across sections").
  -fno-sanitize=function
  -fno-omit-frame-pointer -gline-tables-only
  # -Wshadow=local of the shared warning set is gcc's spelling.
  -Wno-unknown-warning-option
  # -O1 is enough for short regression runs and compiles the instrumented
  # layers a third faster than -O2.
  -O1
  # The precompiled headers (cmake/Precompiled.cmake) hold no time stamps,
  # so ccache can reuse the files compiled with them.
  -Xclang -fno-pch-timestamp)
add_link_options(-fsanitize=address,undefined)
