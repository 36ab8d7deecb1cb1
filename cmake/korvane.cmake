# Build helpers shared by every layer folder.
#
# A layer folder <name>/ holds:
#   <name>/**/*.cpp          the layer's library korvane_<name> (subfolders too, but for tests/,
#                            fuzz/ and bench/)
#   <name>/tests/**/*_test.cpp  one GoogleTest program per file, tests named "<name>.<Suite>.<Case>";
#                            subfolders of tests/ mirror the layer's; file names stay unique;
#                            files named *_concurrency_test.cpp are labelled "concurrency" (they start
#                            threads) and are the only ones built in the ThreadSanitizer build
#   <name>/tests/doubles/*.cpp  test-only definitions linked into the layer's test programs; a
#                            layer named with TEST_DOUBLES_FROM <layer>... also links the doubles
#                            of those lower layers, so one double serves every layer above it
#   <name>/tests/data/       test data, reachable through KORVANE_TEST_DATA_DIR
#   <name>/fuzz/*_fuzz.cpp   libFuzzer targets (fuzzer build) and corpus replays (other builds);
#                            corpus in <name>/fuzz/corpus/<target>/, dictionary <name>/fuzz/<target>.dict;
#                            a target whose source says "KORVANE_FUZZ_TIME_FACTOR <n>" is fuzzed n
#                            times as long as the others
#   <name>/bench/*_bench.cpp Google Benchmark programs (normal build), run once as "<name>.bench.<file>";
#                            one whose source says "KORVANE_BENCH_FASTDDS" only where Fast DDS is found
#   <name>/tools/            programs built with the tests (the top-level CMakeLists.txt names them)

option(KORVANE_TEST_PCH "Compile each layer's test programs with one precompiled header" ON)

set(KORVANE_WARNINGS -Wall -Wextra)
# Warnings are errors with the compiler the tree is kept clean for (g++ 12); another compiler or
# version shows its warnings without failing the build on them.
if(KORVANE_WERROR)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND KORVANE_WARNINGS -Werror)
  else()
    message(WARNING "KORVANE_WERROR: warnings are not fatal with ${CMAKE_CXX_COMPILER_ID} "
                    "${CMAKE_CXX_COMPILER_VERSION}, only with g++ 12")
  endif()
endif()

set(KORVANE_SAN_FLAGS "")
if(KORVANE_SANITIZE STREQUAL "address")
  set(KORVANE_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(KORVANE_SANITIZE STREQUAL "thread")
  set(KORVANE_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(KORVANE_SANITIZE STREQUAL "fuzzer")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzzer build needs clang")
  endif()
  # Libraries get coverage instrumentation; the fuzz programs add the libFuzzer driver.
  set(KORVANE_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()
if(KORVANE_SAN_FLAGS)
  add_compile_options(${KORVANE_SAN_FLAGS})
  add_link_options(${KORVANE_SAN_FLAGS})
else()
  # Each function and datum in a section of its own, and the sections no program reaches left out
  # when it links: a program takes only the parts of the layers it uses (a participant's program
  # about 1.8 MB less code resident, 4.4 MB of text where it was 6.3).
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
  # The layers are position-independent code, and such code's global functions may be replaced
  # when a shared library is loaded: the compiler then calls each one, even a few instructions
  # long, from the rest of its own file instead of inlining it. Linked into programs from static
  # archives, nothing can replace them.
  if(NOT KORVANE_SHARED_LIBS)
    add_compile_options(-fno-semantic-interposition)
  endif()
  # Code that runs when entities, types and documents are made or read, never for a sample, is
  # compiled for size: a participant maps nearly all of its program's code (the kernel maps a
  # file's pages around each one touched), so this code's share of the resident set and of the
  # page faults of a start shrinks by a third, and the roads that samples take keep -O2. Paths
  # relative to the source folder.
  set(KORVANE_SIZE_OPTIMISED_SOURCES
      "^types/type_object"
      "^history/odbc"
      "^presentation/participant/(participant_(new|lifecycle|config|pools|strings|property_store|type_objects|local_types|attachments|security|security_state|crypto_tokens|endpoint_locators)|authentication_handshake|locator_ping|remote/|topics/|filters/)"
      "^api/(qos|domain|builtin|typecode)/"
      "^api/pubsub/([a-z_]*_qos|[a-z_]*_creation|topic_query[a-z_]*)\\.cpp$"
      "^presentation/service/(endpoints|matching|remote)/"
      "^discovery/"
      "^api/seq/(annotation|bit_bound|builtin_topic_data|builtin_type|channel_settings|cookie|encapsulation_id|endpoint_group|locator|locator_filter|locator_reachability|property|qos_policy_count|service_request|topic_query|transport|transport_info|type_object|typecode_member|virtual_subscription)_seq\\.cpp$")
  # Of those folders, the files that every write and take calls into (the entity and the
  # participant's worker) stay at -O2.
  set(KORVANE_SPEED_OPTIMISED_SOURCES "^api/domain/(entity|participant_globals|domain_participant)\\.cpp$")
endif()

include(GoogleTest)

# A program that loads no plug-in and links no C++ library but the layers' archives takes the C++
# runtime into itself (its parts that the program reaches) instead of mapping libstdc++.so,
# libgcc_s.so and the math library that libstdc++.so needs: the kernel maps a shared library's
# pages around each one touched, so a participant's process held some 1.3 MB of those libraries'
# pages resident (nearly all of them shared with every other process that maps them), and the
# relocations of their data are gone from its start. Left out where a second copy of the runtime
# could meet the shared one in one process: programs that export their symbols (they load
# plug-ins), programs that link a C++ shared library (Google Benchmark's, other
# implementations'), the layers built as shared libraries, and the sanitizers' builds (their
# runtimes replace the allocation functions).
if(KORVANE_SAN_FLAGS OR KORVANE_SHARED_LIBS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(KORVANE_STATIC_CXX_RUNTIME OFF)
else()
  set(KORVANE_STATIC_CXX_RUNTIME ON)
endif()
function(korvane_static_cxx_runtime)
  if(NOT KORVANE_STATIC_CXX_RUNTIME)
    return()
  endif()
  foreach(target ${ARGN})
    get_target_property(exports ${target} ENABLE_EXPORTS)
    if(exports)
      message(FATAL_ERROR "${target} exports its symbols for plug-ins: it keeps the shared C++ runtime")
    endif()
    # The shared libraries it names are the ones it calls into: the compiler names the math
    # library for every C++ program, and the runtime's parts it takes need none of it.
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc LINKER:--as-needed)
  endforeach()
endfunction()

# The programs that run in numbers lay out the code that a participant's process runs together, in
# the order cmake/participant_code.order gives (scripts/participant-code-order writes it from a
# recording of lot_exchange's runs), the rest of their code after it: the kernel maps a program's
# pages around each one touched, so a participant whose code is spread over its program's whole
# text holds nearly all of it resident. A name the program does not have is passed over, so a
# list behind the code costs memory, not correctness. gold's option: other linkers, and the
# sanitizers' builds (whose instrumented code is laid out apart), keep their own layout.
set(KORVANE_PARTICIPANT_CODE_ORDER_FILE ${CMAKE_CURRENT_LIST_DIR}/participant_code.order)
set(KORVANE_PARTICIPANT_CODE_ORDER OFF)
if(NOT KORVANE_SAN_FLAGS AND CMAKE_EXE_LINKER_FLAGS MATCHES "-fuse-ld=gold")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:--section-ordering-file=${KORVANE_PARTICIPANT_CODE_ORDER_FILE}"
                    KORVANE_LINKER_ORDERS_SECTIONS)
  if(KORVANE_LINKER_ORDERS_SECTIONS)
    set(KORVANE_PARTICIPANT_CODE_ORDER ON)
  endif()
endif()

function(korvane_participant_code_order)
  if(NOT KORVANE_PARTICIPANT_CODE_ORDER)
    return()
  endif()
  foreach(target ${ARGN})
    target_link_options(${target} PRIVATE LINKER:--section-ordering-file=${KORVANE_PARTICIPANT_CODE_ORDER_FILE})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KORVANE_PARTICIPANT_CODE_ORDER_FILE})
  endforeach()
endfunction()

function(korvane_layer name)
  # DIR names a folder other than <name>/ (apps/generated for apps_generated) and TEST_PREFIX a
  # CTest prefix other than "<name>." for its tests and corpus replays.
  cmake_parse_arguments(L "" "DIR;TEST_PREFIX" "DEPS;LIBS;TEST_DOUBLES_FROM" ${ARGN})
  set(dir ${name})
  if(L_DIR)
    set(dir ${L_DIR})
  endif()
  set(prefix ${name})
  if(L_TEST_PREFIX)
    set(prefix ${L_TEST_PREFIX})
  endif()
  # Sources are found in the layer folder and its subfolders, leaving out its tests, fuzz targets,
  # benchmarks and tool programs.
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/(tests|fuzz|bench|tools)/")
  if(NOT srcs)
    # A layer folder that holds no code yet builds nothing.
    return()
  endif()
  foreach(src ${srcs})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    if(KORVANE_SPEED_OPTIMISED_SOURCES AND rel MATCHES "${KORVANE_SPEED_OPTIMISED_SOURCES}")
      continue()
    endif()
    foreach(pattern ${KORVANE_SIZE_OPTIMISED_SOURCES})
      if(rel MATCHES "${pattern}")
        set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -Os)
        break()
      endif()
    endforeach()
  endforeach()
  if(KORVANE_SHARED_LIBS)
    add_library(korvane_${name} SHARED ${srcs})
  else()
    add_library(korvane_${name} STATIC ${srcs})
  endif()
  target_include_directories(korvane_${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>)
  # Installed as Korvane::<name> (cmake/korvane_install.cmake).
  set_target_properties(korvane_${name} PROPERTIES EXPORT_NAME ${name})
  # A layer's public headers (<name>/include/korvane/...), which include only public headers: what
  # the function interface's public headers need of the layer. KORVANE_PUBLIC_INCLUDE_DIRS lists
  # every layer's, the only folders an application's include path holds.
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/include)
    target_include_directories(korvane_${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/${dir}/include>)
    set_property(GLOBAL APPEND PROPERTY KORVANE_PUBLIC_INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/include)
  endif()
  target_compile_options(korvane_${name} PRIVATE ${KORVANE_WARNINGS})
  set_property(GLOBAL APPEND PROPERTY KORVANE_LAYER_TARGETS korvane_${name})
  # Declaration order is the layering rule: a layer links only layers declared before it, so a
  # dependency that is no target yet (a later layer, a misspelt name) stops the configure step.
  set(deps "")
  foreach(d ${L_DEPS})
    if(NOT TARGET korvane_${d})
      message(FATAL_ERROR "Layer ${name}: dependency '${d}' is not a layer declared before it")
    endif()
    list(APPEND deps korvane_${d})
  endforeach()
  target_link_libraries(korvane_${name} PUBLIC ${deps} ${L_LIBS})

  if(NOT BUILD_TESTING)
    return()
  endif()

  # Tests
  if(NOT KORVANE_SANITIZE STREQUAL "fuzzer")
    # Tests may sit in subfolders that mirror the layer's own; doubles and data are not tests.
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/*_test.cpp)
    list(FILTER tests EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/(doubles|data)/")
    file(GLOB doubles CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/doubles/*.cpp)
    # The layer's test doubles are compiled once and linked into every test program.
    set(double_objects)
    if(doubles)
      add_library(${name}_test_doubles OBJECT ${doubles})
      target_compile_options(${name}_test_doubles PRIVATE ${KORVANE_WARNINGS})
      target_link_libraries(${name}_test_doubles PRIVATE korvane_${name} korvane_testsupport GTest::gtest GTest::gmock)
      set(double_objects $<TARGET_OBJECTS:${name}_test_doubles>)
    endif()
    foreach(lower ${L_TEST_DOUBLES_FROM})
      if(TARGET ${lower}_test_doubles)
        list(APPEND double_objects $<TARGET_OBJECTS:${lower}_test_doubles>)
      endif()
    endforeach()
    # The test programs of a layer share one precompiled header of GoogleTest and the standard
    # headers they all include (made with the layer's first test program): parsing those is about
    # a third of compiling a test, and the tests are most of a build.
    set(pch_from "")
    foreach(t ${tests})
      get_filename_component(base ${t} NAME_WE)
      set(concurrent OFF)
      if(base MATCHES "_concurrency_test$")
        set(concurrent ON)
      endif()
      if(KORVANE_SANITIZE STREQUAL "thread" AND NOT concurrent)
        continue()
      endif()
      set(exe ${name}_${base})
      add_executable(${exe} ${t} ${double_objects})
      target_compile_options(${exe} PRIVATE ${KORVANE_WARNINGS})
      target_compile_definitions(${exe} PRIVATE
        KORVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/data")
      target_link_libraries(${exe} PRIVATE korvane_${name} korvane_testsupport GTest::gtest GTest::gmock)
      if(KORVANE_TEST_PCH)
        # g++ 12 reports libstdc++'s own string copies, inlined into test bodies, as out of bounds
        # once that header comes precompiled (its system-header status is lost): those warnings
        # are off for test programs.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
          target_compile_options(${exe} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
        endif()
        if(pch_from STREQUAL "")
          target_precompile_headers(${exe} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <atomic> <chrono> <cstdint>
                                    <cstring> <functional> <memory> <mutex> <string> <thread> <vector>)
          set(pch_from ${exe})
        else()
          target_precompile_headers(${exe} REUSE_FROM ${pch_from})
        endif()
      endif()
      # One label per test: gtest_discover_tests cannot pass a list through to the tests it
      # generates. ctest -L takes a regular expression, so "<layer>_concurrency" is selected by
      # both -L concurrency and -L <layer>.
      set(labels ${name})
      if(concurrent)
        set(labels ${name}_concurrency)
      endif()
      gtest_discover_tests(${exe}
        TEST_PREFIX "${prefix}."
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${labels}" TIMEOUT 300)
    endforeach()
  endif()

  # Fuzz targets and their corpus replays. A target built on the layer's test fixtures says so
  # with KORVANE_FUZZ_TEST_FIXTURES: it links the test support, GoogleTest and the layer's test
  # doubles (compiled into it where the build makes no test programs).
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/fuzz/*_fuzz.cpp)
  foreach(f ${fuzzers})
    get_filename_component(base ${f} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" target ${base})
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/fuzz/corpus/${target})
    file(STRINGS ${f} fuzz_with_fixtures REGEX "KORVANE_FUZZ_TEST_FIXTURES")
    file(STRINGS ${f} fuzz_time_factor REGEX "KORVANE_FUZZ_TIME_FACTOR [1-9][0-9]*")
    set(fuzz_factor 1)
    if(fuzz_time_factor MATCHES "KORVANE_FUZZ_TIME_FACTOR ([1-9][0-9]*)")
      set(fuzz_factor ${CMAKE_MATCH_1})
    endif()
    set(fuzz_exe "")
    if(KORVANE_SANITIZE STREQUAL "fuzzer")
      set(fuzz_exe ${name}_${base})
      add_executable(${fuzz_exe} ${f})
      target_link_options(${fuzz_exe} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${fuzz_exe} PRIVATE korvane_${name})
      set_property(GLOBAL APPEND PROPERTY KORVANE_FUZZERS
        "${name}_${base}|${corpus}|${CMAKE_CURRENT_SOURCE_DIR}/${dir}/fuzz/${target}.dict|${fuzz_factor}")
      if(fuzz_with_fixtures)
        file(GLOB fuzz_doubles CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/doubles/*.cpp)
        target_sources(${fuzz_exe} PRIVATE ${fuzz_doubles})
      endif()
    elseif(NOT KORVANE_SANITIZE STREQUAL "thread")
      set(fuzz_exe ${name}_${base}_replay)
      add_executable(${fuzz_exe} ${f} ${CMAKE_CURRENT_SOURCE_DIR}/testsupport/fuzz_replay_main.cpp)
      target_link_libraries(${fuzz_exe} PRIVATE korvane_${name})
      add_test(NAME ${prefix}.fuzz.${target} COMMAND ${fuzz_exe} ${corpus})
      set_tests_properties(${prefix}.fuzz.${target} PROPERTIES LABELS "${name};fuzz" TIMEOUT 600)
      if(fuzz_with_fixtures AND TARGET ${name}_test_doubles)
        target_sources(${fuzz_exe} PRIVATE $<TARGET_OBJECTS:${name}_test_doubles>)
      endif()
    endif()
    if(fuzz_exe AND fuzz_with_fixtures)
      target_compile_definitions(${fuzz_exe} PRIVATE
        KORVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/data")
      target_link_libraries(${fuzz_exe} PRIVATE korvane_testsupport GTest::gtest GTest::gmock)
    endif()
  endforeach()

  # Benchmarks, normal build only
  if(KORVANE_SANITIZE STREQUAL "" AND benchmark_FOUND)
    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/bench/*_bench.cpp)
    foreach(b ${benches})
      get_filename_component(base ${b} NAME_WE)
      set(exe ${name}_${base})
      # A benchmark measured against Fast DDS in the same run says so with KORVANE_BENCH_FASTDDS:
      # it is built only where CMake finds Fast DDS's package (scripts/test installs it), and links it.
      file(STRINGS ${b} with_fastdds REGEX "KORVANE_BENCH_FASTDDS")
      if(with_fastdds)
        find_package(fastrtps CONFIG QUIET)
        if(NOT fastrtps_FOUND)
          continue()
        endif()
      endif()
      add_executable(${exe} ${b})
      target_compile_options(${exe} PRIVATE ${KORVANE_WARNINGS})
      if(with_fastdds)
        target_link_libraries(${exe} PRIVATE fastrtps fastcdr)
      endif()
      # A benchmark that brings its own main() says so with KORVANE_BENCH_OWN_MAIN.
      file(STRINGS ${b} own_main REGEX "KORVANE_BENCH_OWN_MAIN")
      if(own_main)
        target_link_libraries(${exe} PRIVATE korvane_${name} benchmark::benchmark)
      else()
        target_link_libraries(${exe} PRIVATE korvane_${name} benchmark::benchmark_main)
      endif()
      # A benchmark built on the layer's test fixtures says so with KORVANE_BENCH_TEST_FIXTURES:
      # it links the test support, GoogleTest and the layer's test doubles.
      file(STRINGS ${b} with_fixtures REGEX "KORVANE_BENCH_TEST_FIXTURES")
      # A layer whose doubles are all gone still links the fixtures' test support.
      if(with_fixtures AND TARGET korvane_testsupport)
        if(double_objects)
          target_sources(${exe} PRIVATE ${double_objects})
        endif()
        target_link_libraries(${exe} PRIVATE korvane_testsupport GTest::gtest GTest::gmock)
      endif()
      # A smoke run, whose numbers nothing checks: it runs beside the tests (on ports of its own,
      # bound to port 0 or claimed as the tests claim theirs) rather than alone.
      add_test(NAME ${prefix}.bench.${base} COMMAND ${exe} --benchmark_min_time=0.01)
      set_tests_properties(${prefix}.bench.${base} PROPERTIES LABELS "${name};bench" TIMEOUT 600)
    endforeach()
  endif()
endfunction()

# Writes the list of fuzz targets for scripts/test: one line "program|corpus|dictionary|factor".
function(korvane_write_fuzzer_list)
  get_property(list GLOBAL PROPERTY KORVANE_FUZZERS)
  set(text "")
  foreach(e ${list})
    string(APPEND text "${e}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "${text}")
endfunction()
