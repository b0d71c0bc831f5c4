# Warnings for our own code only: third-party headers are not affected.
add_library(vesk_warnings INTERFACE)
target_compile_options(vesk_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(vesk_warnings INTERFACE -Wthread-safety)
endif()
if(VESK_WERROR)
    target_compile_options(vesk_warnings INTERFACE -Werror)
endif()
