# The buffered dataset's read path crosses four libraries (runtime, data,
# client, dataset) in calls too small to pay for themselves. Those libraries
# carry link-time-optimisation code beside their machine code ("fat"
# objects): the program and the benchmarks link with optimisation across
# them. The tests link their machine code (-fno-lto): GCC's linker plugin
# would otherwise optimise every test program's link over those objects
# again, at a minute of processor time per link.
if(ORVEK_FUZZ OR ORVEK_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ORVEK_LTO_DEFAULT OFF)
else()
  set(ORVEK_LTO_DEFAULT ON)
endif()
option(ORVEK_LTO "Link the program and the benchmarks with link-time optimisation" ${ORVEK_LTO_DEFAULT})
if(ORVEK_LTO)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT ORVEK_LTO_SUPPORTED OUTPUT ORVEK_LTO_ERROR LANGUAGES CXX)
  if(NOT ORVEK_LTO_SUPPORTED)
    message(STATUS "Link-time optimisation not supported: ${ORVEK_LTO_ERROR}")
    set(ORVEK_LTO OFF)
  endif()
endif()

# The program and the benchmarks allocate through mimalloc: printing a book
# builds and frees hundreds of thousands of small report objects, which it
# serves with markedly fewer instructions and page faults than the C
# library's allocator. The sanitizers and the fuzzers bring allocators of
# their own; a machine without the library links the C library's.
if(NOT ORVEK_SANITIZE AND NOT ORVEK_FUZZ)
  find_library(ORVEK_MIMALLOC_LIBRARY mimalloc)
  if(NOT ORVEK_MIMALLOC_LIBRARY)
    message(STATUS "mimalloc not found: the program allocates through the C library")
  endif()
endif()

# orvek_optimised_link(<target>): an executable that links with link-time
# optimisation over the libraries built with it, and allocates through
# mimalloc. The program calls none of mimalloc's functions: it is linked
# regardless of --as-needed, so that its malloc and free take the place of
# the C library's for the whole process.
function(orvek_optimised_link target)
  if(ORVEK_LTO)
    set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
  endif()
  if(ORVEK_MIMALLOC_LIBRARY)
    target_link_libraries(${target} PRIVATE -Wl,--push-state,--no-as-needed
                          ${ORVEK_MIMALLOC_LIBRARY} -Wl,--pop-state)
  endif()
endfunction()

# orvek_sanitizer_options(<target>): an executable that opens the database
# engine carries the sanitizer settings it needs in a sanitizer build
# (program/SanitizerOptions.cpp).
function(orvek_sanitizer_options target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/program/SanitizerOptions.cpp)
endfunction()

# orvek_program_start(<target>): an executable that starts the program (the
# program and its start-up benchmark): it carries the program's own dlopen
# (program/UnicodeSearch.cpp), exported so that the database engine's
# requests reach it, and the sanitizer settings.
function(orvek_program_start target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/program/UnicodeSearch.cpp)
  orvek_sanitizer_options(${target})
  target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=dlopen)
endfunction()

# orvek_plain_link(<target>): an executable that links the machine code of
# the libraries built with link-time-optimisation code (see above).
function(orvek_plain_link target)
  if(ORVEK_LTO)
    target_link_options(${target} PRIVATE -fno-lto)
  endif()
endfunction()

# Most of a source file's compile time goes into reading the same headers
# again: the standard library, Qt's widget headers and the subsystem's own
# central headers. Each target compiles them once into a precompiled header
# that every one of its sources starts from. A target that reaches Qt's
# widgets (the ui library or anything built on it) also precompiles Qt's
# headers; the others stay free of Qt's keyword macros.
set(ORVEK_PRECOMPILED_STD
  <algorithm> <any> <array> <atomic> <bitset> <chrono> <cmath> <compare>
  <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <exception> <functional>
  <initializer_list> <iterator> <limits> <list> <map> <memory> <mutex>
  <numeric> <optional> <set> <sstream> <stdexcept> <string> <string_view>
  <tuple> <type_traits> <unordered_map> <utility> <variant> <vector>)
set(ORVEK_PRECOMPILED_QT
  <QByteArray> <QString> <QImage> <QFont> <QFontMetrics> <QRegion>
  <QTransform> <QWidget> <QCursor> <QPointer> <QPicture>)

# Sources compile in batches of a dozen per translation unit (CMake's unity
# build): a target's headers are then read, and its precompiled header
# mapped, once per batch instead of once per file. A batch of a dozen keeps
# the rebuild after a change to one file short. Configure with
# -DCMAKE_UNITY_BUILD=OFF to compile every file on its own.
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 12)
endif()

# orvek_precompile(<target> LINK <libraries...> HEADERS <headers...>)
function(orvek_precompile target)
  cmake_parse_arguments(ARG "" "" "LINK;HEADERS" ${ARGN})
  get_property(widget_targets GLOBAL PROPERTY ORVEK_WIDGET_TARGETS)
  set(uses_widgets OFF)
  foreach(library IN LISTS ARG_LINK)
    if(library STREQUAL "Qt6::Widgets" OR library IN_LIST widget_targets)
      set(uses_widgets ON)
    endif()
  endforeach()
  set(headers ${ORVEK_PRECOMPILED_STD})
  if(uses_widgets)
    set_property(GLOBAL APPEND PROPERTY ORVEK_WIDGET_TARGETS ${target})
    list(APPEND headers ${ORVEK_PRECOMPILED_QT})
  endif()
  foreach(header IN LISTS ARG_HEADERS)
    if(header MATCHES "^<")
      list(APPEND headers ${header})
    else()
      list(APPEND headers ${PROJECT_SOURCE_DIR}/${header})
    endif()
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Every folder of the tree is one static library; its sources are the .cpp
# files that lie in the folder itself. With LTO the library's objects also
# carry the code for link-time optimisation (see above).
function(orvek_library name)
  cmake_parse_arguments(ARG "LTO" "" "LINK;PRECOMPILE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A folder whose first sources have not been written yet builds nothing.
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  if(ARG_LTO AND ORVEK_LTO)
    target_compile_options(${name} PRIVATE -flto=auto -ffat-lto-objects)
  endif()
  orvek_precompile(${name} LINK ${ARG_LINK} HEADERS ${ARG_PRECOMPILE})
endfunction()

# The factor by which the test command stretches the tests' ceilings on a
# busy machine (scripts/test.sh; tests/support/TimeFactor.h): a CTest entry's
# time limit grows with it.
set(ORVEK_TEST_TIME_FACTOR 1 CACHE STRING "Factor on the tests' time limits (a busy machine)")
math(EXPR ORVEK_TEST_TIMEOUT "900 * ${ORVEK_TEST_TIME_FACTOR}")

# One GoogleTest binary per tested folder, registered with CTest under the
# folder's label. Each test folder has its own main.cpp, which sets up the Qt
# application object that the folder's code needs, the guards that name a
# test that crashes or hangs (tests/support/TestGuards.h) and the part of
# the tests to run. A large folder
# runs in PARTS entries of CTest over its one binary, each a share of its
# test suites (tests/support/TestParts.h: new suites and tests join a part
# by themselves): CTest runs them side by side, and each part stays far
# under its time limit on a slow or busy machine.
#
# X11: the folder's tests drive widgets as a user does. Each CTest entry runs
# on an X server of its own with a window manager and Qt's xcb platform
# (tests/support/run-under-x.sh), and the input helpers send keys and clicks
# through that server (tests/support/XInput.h). Without it an entry runs on
# Qt's offscreen platform.
function(orvek_tests name)
  cmake_parse_arguments(ARG "X11" "LABEL;PARTS" "LINK;PRECOMPILE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(NOT sources)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  orvek_sanitizer_options(${name})
  # The test program's shared part first: the runtime it uses then comes
  # once, after the folder's libraries (see tests/db/client/CMakeLists.txt
  # for why a library named twice breaks the link).
  target_link_libraries(${name} PRIVATE testprogram ${ARG_LINK} testxinput GTest::gtest GTest::gmock
                                        Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    ORVEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORVEK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # The printers of failure messages come before the test framework's header.
  orvek_precompile(${name} LINK ${ARG_LINK} HEADERS tests/support/Printers.h ${ARG_PRECOMPILE})
  orvek_plain_link(${name})
  # In a unity batch GCC sees each test source as a file included into the
  # batch, and so a test class over a fixture of the source's anonymous
  # namespace as a header's class that other translation units could see
  # otherwise. A source is compiled in one batch only: nothing to warn of.
  get_target_property(unity ${name} UNITY_BUILD)
  if(unity AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  set(command ${name} --gtest_brief=1)
  set(platform QT_QPA_PLATFORM=offscreen)
  if(ARG_X11)
    set(command ${PROJECT_SOURCE_DIR}/tests/support/run-under-x.sh $<TARGET_FILE:${name}>
                --gtest_brief=1)
    set(platform QT_QPA_PLATFORM=xcb)
  endif()
  if(NOT ARG_PARTS OR ARG_PARTS EQUAL 1)
    add_test(NAME ${name} COMMAND ${command})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ORVEK_TEST_TIMEOUT}
      ENVIRONMENT "${platform}")
    return()
  endif()
  foreach(part RANGE 1 ${ARG_PARTS})
    set(test ${name}_${part}of${ARG_PARTS})
    add_test(NAME ${test} COMMAND ${command})
    set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ORVEK_TEST_TIMEOUT}
      ENVIRONMENT "ORVEK_TEST_PART=${part}/${ARG_PARTS};${platform}")
  endforeach()
endfunction()

# A further CTest entry, <name>_on_x, for a test program whose own entries
# run offscreen: the tests FILTER names run on an X server of their own, as
# the X11 option of orvek_tests runs a whole program.
function(orvek_tests_on_x name)
  cmake_parse_arguments(ARG "" "LABEL;FILTER" "" ${ARGN})
  if(NOT TARGET ${name})
    return()
  endif()
  add_test(NAME ${name}_on_x
    COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-under-x.sh $<TARGET_FILE:${name}>
            --gtest_brief=1 "--gtest_filter=${ARG_FILTER}")
  set_tests_properties(${name}_on_x PROPERTIES LABELS "${ARG_LABEL}"
    TIMEOUT ${ORVEK_TEST_TIMEOUT} ENVIRONMENT QT_QPA_PLATFORM=xcb)
endfunction()

# A fuzz target: fuzz/<name>.cpp defines LLVMFuzzerTestOneInput over the
# libraries it links, and fuzz/corpus/<name>/ holds its inputs (seeds and
# the inputs of past findings). With -DORVEK_FUZZ=ON (clang) the target is a
# libFuzzer program; otherwise it is a replay program (fuzz/ReplayMain.cpp).
# Either way CTest runs it once over its inputs, so that a target that no
# longer builds or an input that fails again fails the tests.
function(orvek_fuzzer name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(ORVEK_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz_${name} COMMAND ${name} -runs=0 ${corpus})
  else()
    target_link_libraries(${name} PRIVATE fuzzreplay)
    orvek_plain_link(${name})
    add_test(NAME fuzz_${name} COMMAND ${name} ${corpus})
  endif()
  # Undefined behaviour fails the run in a sanitizer build instead of only
  # being reported; fontconfig's caches are no leak of ours.
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/fuzz/lsan-suppressions.txt:print_suppressions=0")
endfunction()

# orvek_picture_resources(<target> <resource name> <prefix> <folder> <files...>):
# pictures of the resources folder embedded in the target, each under
# "<prefix>/pictures/<file>" unless it has a resource alias of its own.
function(orvek_picture_resources target name prefix folder)
  set(files)
  foreach(file IN LISTS ARGN)
    set(path ${folder}/${file})
    get_source_file_property(alias ${path} QT_RESOURCE_ALIAS)
    if(NOT alias)
      set_source_files_properties(${path} PROPERTIES QT_RESOURCE_ALIAS pictures/${file})
    endif()
    list(APPEND files ${path})
  endforeach()
  qt_add_resources(${target} ${name} PREFIX ${prefix} FILES ${files})
endfunction()
