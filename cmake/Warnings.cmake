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
# GCC 12 reports false -Wrestrict overlaps inside std::string at -O2 and above (GCC bug
# 105329); keep the warning for other compilers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(vesk_warnings INTERFACE -Wno-restrict)
endif()
