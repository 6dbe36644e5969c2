# ASan (leak detection on) and UBSan for the second CI build.
if(NIMBRA_SANITIZE)
  set(NIMBRA_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${NIMBRA_SANITIZE_FLAGS})
  add_link_options(${NIMBRA_SANITIZE_FLAGS})
endif()
