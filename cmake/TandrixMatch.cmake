# The match (src/match/) as a library of its own, and the digests tool built from it alone.
# Included by the game's build and by tools/match_digests/ (which builds the match for
# other processors and compilers). TANDRIX_ROOT is the source folder.
#
# Every machine must step a match to the same bits. The match's arithmetic is therefore
# plain IEEE-754 double arithmetic, each operation rounded once: no fused multiply-adds
# (GCC fuses by default where the processor has them, as every arm64 does), and on 32-bit
# x86 the SSE2 unit instead of the x87's extended precision. The flags go to everything
# that includes the match's headers too, since their inline rules compile there.
set(TANDRIX_MATCH_FLAGS -ffp-contract=off)
if(NOT EMSCRIPTEN AND CMAKE_SIZEOF_VOID_P EQUAL 4
   AND CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI][3-6]86|x86|X86|x86_64|AMD64|amd64)$")
  list(APPEND TANDRIX_MATCH_FLAGS -msse2 -mfpmath=sse)
endif()

file(GLOB_RECURSE TANDRIX_MATCH_SOURCES CONFIGURE_DEPENDS ${TANDRIX_ROOT}/src/match/*.cpp)
add_library(tandrix_match STATIC ${TANDRIX_MATCH_SOURCES})
target_include_directories(tandrix_match PUBLIC ${TANDRIX_ROOT}/src)
target_compile_options(tandrix_match PUBLIC ${TANDRIX_MATCH_FLAGS})

add_executable(match_digests ${TANDRIX_ROOT}/tools/match_digests/main.cpp)
target_link_libraries(match_digests PRIVATE tandrix_match)
