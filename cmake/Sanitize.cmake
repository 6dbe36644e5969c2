# ASan (leak detection on) and UBSan for the second CI build.
if(NIMBRA_SANITIZE)
  set(NIMBRA_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${NIMBRA_SANITIZE_FLAGS})
  add_link_options(${NIMBRA_SANITIZE_FLAGS})
endif()

# Fuzz build (clang): everything instrumented for libFuzzer, ASan and UBSan;
# the fuzz targets add the libFuzzer driver.
if(NIMBRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "NIMBRA_FUZZ needs clang (-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  set(NIMBRA_FUZZ_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(-fsanitize=fuzzer-no-link ${NIMBRA_FUZZ_FLAGS})
  add_link_options(${NIMBRA_FUZZ_FLAGS})
endif()

# ThreadSanitizer build of the loader and document tab tests.
if(NIMBRA_TSAN)
  set(NIMBRA_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${NIMBRA_TSAN_FLAGS})
  add_link_options(${NIMBRA_TSAN_FLAGS})
endif()
