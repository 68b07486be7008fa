# Build conventions shared by every Quenvar target.

set(VELK_BUILD_MODULE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The application folder: the program, the engine plug-ins and the Assets it reads beside itself.
if(NOT DEFINED VELK_APP_DIR)
  set(VELK_APP_DIR ${CMAKE_BINARY_DIR}/bin)
endif()

find_program(VELK_CCACHE ccache)
if(VELK_CCACHE)
  # ccache caches sources built with a precompiled header only with these relaxations. The plain env program
  # sets them: CMake's own (cmake -E env) would start a whole CMake before every compile.
  find_program(VELK_ENV env REQUIRED)
  set(VELK_CCACHE_LAUNCHER ${VELK_ENV}
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${VELK_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${VELK_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VELK_CCACHE_LAUNCHER})
endif()

# Most of a source's compile time goes to parsing the standard, Qt and GoogleTest headers again. Targets with
# many sources parse them once into a precompiled header; system headers only, so that a missing include of
# our own still fails.
option(QUENVAR_PRECOMPILED_HEADERS "Precompile the system headers of the larger targets" ON)
set(VELK_PCH_STANDARD
  <algorithm> <cmath> <cstdint> <functional> <map> <memory> <mutex> <set> <sstream> <string>
  <unordered_map> <utility> <vector>)
set(VELK_PCH_QT_JSON <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QString>)
# A test program needs this many sources before its precompiled header pays for itself.
set(VELK_PCH_MIN_TEST_SOURCES 4)

# velk_precompile_headers(<target> <header>...)
# The suite's own build precompiles these headers once for each family of targets instead (its sanitizer builds not
# at all), so there a precompiled header of the target's own would only add a compile.
function(velk_precompile_headers target)
  if(QUENVAR_PRECOMPILED_HEADERS AND NOT (CMAKE_BUILD_TYPE STREQUAL "Check" AND QUENVAR_UNITY_LIBRARIES
      AND QUENVAR_UNITY_TESTS))
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# A static library's archive is written with its symbol index in the same pass: CMake's default reads every object
# of the archive again in a separate ranlib run after writing it.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcs <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qs <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "")
endforeach()

# lld links the test programs in a sixth of the CPU time of the default linker.
option(QUENVAR_USE_LLD "Link with lld when the compiler can" ON)
if(QUENVAR_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VELK_LINKER_LLD)
  if(VELK_LINKER_LLD)
    add_link_options(-fuse-ld=lld)
    # The suite's build links several programs at once, one per core: the linker's own threads there only add
    # their hand-overs to the CPU time.
    if(CMAKE_BUILD_TYPE STREQUAL "Check")
      add_link_options(-Wl,--threads=1)
    endif()
  endif()
endif()

set(QUENVAR_SANITIZE "" CACHE STRING "Sanitizer to build with: address, thread or empty")
# What a sanitizer build hands every test and fuzz replay: undefined behaviour and lock-order faults stop
# the test, leaks are looked for at exit, and only the platform libraries' own reports are suppressed. Each
# process prints the suppressions it used at its exit, from which scripts/check-sanitizers counts them.
set(VELK_SANITIZER_ENVIRONMENT)
set(VELK_SANITIZER_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers)
if(QUENVAR_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The LLVM that Mesa and PoCL load gives a thread a signal stack of its own (allocated, not mapped), which
  # AddressSanitizer would then unmap as its own when the thread ends, a failed check that ends the program:
  # AddressSanitizer sets none.
  set(VELK_SANITIZER_ENVIRONMENT
    ASAN_OPTIONS=detect_leaks=1:use_sigaltstack=0
    LSAN_OPTIONS=suppressions=${VELK_SANITIZER_SUPPRESSIONS}/lsan.supp:print_suppressions=1
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${VELK_SANITIZER_SUPPRESSIONS}/ubsan.supp)
elseif(QUENVAR_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(VELK_SANITIZER_ENVIRONMENT
    TSAN_OPTIONS=detect_deadlocks=1:second_deadlock_stack=1:halt_on_error=1:print_suppressions=1:suppressions=${VELK_SANITIZER_SUPPRESSIONS}/tsan.supp)
  # The checker slows our code five to fifteen times, and a GL test's every buffer the software rasteriser
  # clears or copies passes through it: the tests get three times their usual time.
  set(VELK_SANITIZER_TIMEOUT_FACTOR 3)
endif()
if(QUENVAR_SANITIZE)
  # Debian's compiler links only the libraries a program uses, except under a sanitizer, where every library on
  # the link line is loaded at start: a test would then run beside libraries the program never loads for users
  # (Assimp and the libraries it brings, in every program with the command layer). The sanitizers' own runtimes
  # are kept whatever this says.
  add_link_options(LINKER:--as-needed)
endif()

# GCC collects its own garbage each time its heap has doubled since the last collection, from 128 MB on, and a
# unity batch of the suite's build allocates one to two gigabytes: a tenth of its compile time went to those
# collections. Starting them at a gigabyte leaves the objects byte for byte the same and raises a large batch's
# peak memory by about a quarter. Sanitized code needs more of the compiler's memory, so those builds keep the
# default.
if(CMAKE_BUILD_TYPE STREQUAL "Check" AND NOT QUENVAR_SANITIZE)
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:--param=ggc-min-heapsize=1048576>
    $<$<COMPILE_LANG_AND_ID:C,GNU>:--param=ggc-min-heapsize=1048576>)
endif()

# In a sanitizer build no program unloads a library before it ends (tests/support/KeepLibrariesLoaded.cpp says
# why). Called once every folder has added its targets (the top-level file defers it to its end): the closing
# call is the program's own, exported so that the libraries it loads later reach it too.
function(velk_keep_libraries_loaded_under_sanitizers)
  if(NOT QUENVAR_SANITIZE)
    return()
  endif()
  set(source ${PROJECT_SOURCE_DIR}/tests/support/KeepLibrariesLoaded.cpp)
  velk_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${source})
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES
        SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
      target_link_options(${target} PRIVATE LINKER:--export-dynamic-symbol=dlclose)
    endif()
  endforeach()
endfunction()

# Warnings apply to our own targets only; generated parsers get their own flags.
function(velk_set_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
endfunction()

option(QUENVAR_UNITY_LIBRARIES "Compile each library's sources in batches" ON)
# How many sources one batch holds, in every build, so that an edit recompiles only the sources batched with it. A
# source in a batch sees what the sources before it included and declared (a header, a using-directive), so it may
# compile in one layout of batches and not in another: the suite's build compiles the very batches the other builds
# do, and so fails where they would. Each target as one batch, with the other layout's batches checked besides
# (syntax only), would cost the larger targets a fifth more compile time than these batches do: the families'
# precompiled headers take most of the parse that each batch repeats.
set(VELK_UNITY_LIBRARY_BATCH 16)
set(VELK_UNITY_TEST_BATCH 12)
# The same sizes, by the names the folders that check their batches pass them.
set(VELK_OTHER_BUILDS_LIBRARY_BATCH ${VELK_UNITY_LIBRARY_BATCH})
set(VELK_OTHER_BUILDS_TEST_BATCH ${VELK_UNITY_TEST_BATCH})

# Stricter and far dearer (about forty minutes of one core from cold, then only what an edit touches): each
# source compiled in a batch, and each header beside a target's sources, compiled on its own, syntax only. A file
# that leans on a neighbour in its batch compiles in every batch layout only by chance.
option(QUENVAR_CHECK_EACH_FILE "Check that every batched source and every header compiles on its own" OFF)

# velk_check_other_batches(<target> <batch size>): at the end of the target's folder, when its sources and flags
# are all known, the check above for the target. Every build compiles the target's batches of that size itself.
function(velk_check_other_batches target size)
  if(QUENVAR_CHECK_EACH_FILE)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL velk_add_each_file_check [[${target}]])")
  endif()
endfunction()

# The sources a unity build of the target includes into its batches, in the order of its batches.
function(velk_unity_sources target out)
  get_target_property(sources ${target} SOURCES)
  set(included "")
  foreach(source ${sources})
    if(NOT source MATCHES "\\.(cpp|cxx|cc)$")
      continue()
    endif()
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT skip)
      list(APPEND included ${source})
    endif()
  endforeach()
  set(${out} ${included} PARENT_SCOPE)
endfunction()

# velk_add_compile_check(<target> <check> <batch size, 0 for none> <source>...): an object library of those
# sources with the target's flags, links and generated headers, compiled syntax only.
function(velk_add_compile_check target check size)
  add_library(${check} OBJECT ${ARGN})
  set_target_properties(${check} PROPERTIES CXX_COMPILER_LAUNCHER ${VELK_BUILD_MODULE_DIR}/CompileOnly.sh
    VELK_CHECKS_TARGET ${target})
  if(size EQUAL 0)
    set_target_properties(${check} PROPERTIES UNITY_BUILD OFF)
  else()
    set_target_properties(${check} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  endif()
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES
      POSITION_INDEPENDENT_CODE CXX_STANDARD)
    get_target_property(value ${target} ${property})
    if(NOT value STREQUAL "value-NOTFOUND")
      set_property(TARGET ${check} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  get_target_property(links ${target} LINK_LIBRARIES)
  if(links)
    target_link_libraries(${check} PRIVATE ${links})
  endif()
  # A source that includes its moc output finds it where the target's own generation wrote it.
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    target_include_directories(${check} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include)
    add_dependencies(${check} ${target}_autogen)
  endif()
endfunction()

# Each batched source of the target, and each header of our tree beside its sources that no other target's check
# took first, the header through a source that includes it alone.
function(velk_add_each_file_check target)
  velk_unity_sources(${target} sources)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_property(taken GLOBAL PROPERTY VELK_CHECKED_HEADERS)
  set(folders "")
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE ours)
    if(ours)
      cmake_path(GET path PARENT_PATH folder)
      list(APPEND folders ${folder})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(wrappers "")
  foreach(folder ${folders})
    file(GLOB headers ${folder}/*.h)
    foreach(header ${headers})
      if(header IN_LIST taken)
        continue()
      endif()
      list(APPEND taken ${header})
      file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${header})
      string(MAKE_C_IDENTIFIER "${name}" id)
      set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/each-file/${id}.cpp)
      file(CONFIGURE OUTPUT ${wrapper} CONTENT "#include \"${header}\"\n")
      list(APPEND wrappers ${wrapper})
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY VELK_CHECKED_HEADERS ${taken})
  if(sources OR wrappers)
    velk_add_compile_check(${target} ${target}_each_file 0 ${sources} ${wrappers})
  endif()
endfunction()

# velk_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [SHARED])
# Headers are included as "<folder>/<Class>.h" from src/.
function(velk_add_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  velk_set_warnings(${name})
  set_target_properties(${name} PROPERTIES VELK_SHARED_HEADERS library)
  if(QUENVAR_UNITY_LIBRARIES)
    # A library's sources share most of their headers: compiling them in batches parses those once a batch.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELK_UNITY_LIBRARY_BATCH})
    velk_check_other_batches(${name} ${VELK_OTHER_BUILDS_LIBRARY_BATCH})
  endif()
endfunction()

option(QUENVAR_UNITY_TESTS "Compile each test program's sources in batches" ON)
option(QUENVAR_LIGHT_TEST_SOURCES "Compile test programs' own sources without optimisation or debug information"
  ON)

# velk_light_test_sources(<target>): a test program's own sources are checks and fixtures; the code they run
# lives in the libraries, which keep the build type's optimisation and debug information. Compiling the
# checks lightly takes nearly half off their compile time without slowing what they test. The suite's own
# build compiles them unoptimised, which costs another 40% less; other builds keep -O1, whose flow analysis
# finds more of the warnings.
function(velk_light_test_sources target)
  if(QUENVAR_LIGHT_TEST_SOURCES AND NOT QUENVAR_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:$<IF:$<CONFIG:Check>,-O0,-O1> -g0>)
  endif()
endfunction()

# Every batch parses the same standard, Qt, GoogleTest or benchmark headers again, about three seconds each. In the
# suite's own build, where a cold build is what counts, they are precompiled once for each family of targets
# (libraries, test programs, fuzz targets, benchmarks) instead of once a target, in two variants: one with Qt Core's
# usage requirements (its macros and position-independent code, which a precompiled header must match to be used)
# and one without. GCC says when a target's flags do not match its variant's (-Winvalid-pch), and then parses the
# headers themselves. A target opts out with an empty VELK_SHARED_HEADERS property.
if(QUENVAR_PRECOMPILED_HEADERS AND CMAKE_BUILD_TYPE STREQUAL "Check" AND QUENVAR_UNITY_LIBRARIES
    AND QUENVAR_UNITY_TESTS AND NOT QUENVAR_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(VELK_SHARED_PRECOMPILED_HEADERS ON)
else()
  set(VELK_SHARED_PRECOMPILED_HEADERS OFF)
endif()

# velk_add_shared_headers(<family> VARIANTS plain|qt... [HEADERS <header>...]): a family's precompiled headers, one
# per variant, with a batch's own warning flag; the family adds the flags its programs compile with. Called once for
# each family, before the first program that uses it.
function(velk_add_shared_headers family)
  cmake_parse_arguments(ARG "" "" "VARIANTS;HEADERS" ${ARGN})
  foreach(variant ${ARG_VARIANTS})
    set(target velk_${family}_headers_${variant})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the precompiled header only.\n")
    add_library(${target} OBJECT ${source})
    velk_set_warnings(${target})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    if(variant STREQUAL "qt")
      target_link_libraries(${target} PRIVATE Qt5::Core)
      target_precompile_headers(${target} PRIVATE ${ARG_HEADERS} ${VELK_PCH_STANDARD} ${VELK_PCH_QT_JSON})
    else()
      target_precompile_headers(${target} PRIVATE ${ARG_HEADERS} ${VELK_PCH_STANDARD})
    endif()
  endforeach()
endfunction()

# The test programs' family: a test program is an executable, compiled as a position-independent executable
# unless Qt asks for more. The harnesses with Qt and GoogleTest, compiled as lightly, join it too.
function(velk_add_shared_test_headers)
  if(NOT VELK_SHARED_PRECOMPILED_HEADERS)
    return()
  endif()
  velk_add_shared_headers(test VARIANTS plain qt HEADERS <gtest/gtest.h>)
  foreach(variant plain qt)
    target_link_libraries(velk_test_headers_${variant} PRIVATE GTest::gtest)
    velk_light_test_sources(velk_test_headers_${variant})
  endforeach()
  set_target_properties(velk_test_headers_plain PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(velk_test_headers_plain PRIVATE -fPIE)
endfunction()

# The fuzz targets' family: each links the fuzz support, and with it Qt.
function(velk_add_shared_fuzz_headers)
  if(NOT VELK_SHARED_PRECOMPILED_HEADERS)
    return()
  endif()
  velk_add_shared_headers(fuzz VARIANTS qt)
  velk_light_test_sources(velk_fuzz_headers_qt)
endfunction()

# The benchmarks' family, for their compile-only check: each benchmark is then an object library.
function(velk_add_shared_bench_headers)
  if(NOT VELK_SHARED_PRECOMPILED_HEADERS OR NOT QUENVAR_BENCHMARKS_COMPILE_ONLY)
    return()
  endif()
  velk_add_shared_headers(bench VARIANTS plain qt HEADERS <benchmark/benchmark.h>)
  foreach(variant plain qt)
    target_link_libraries(velk_bench_headers_${variant} PRIVATE benchmark::benchmark)
    velk_light_benchmark_sources(velk_bench_headers_${variant})
  endforeach()
endfunction()

# The libraries' family: a library is compiled as shared code at the build type's own flags.
function(velk_add_shared_library_headers)
  if(NOT VELK_SHARED_PRECOMPILED_HEADERS)
    return()
  endif()
  velk_add_shared_headers(library VARIANTS plain qt)
endfunction()

# velk_compiles_with_qt(<target> <out>): whether Qt Core's usage requirements reach the target's compile, that is
# whether it links Qt5::Core through its own links and the public links below them.
function(velk_compiles_with_qt target out)
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen "")
  set(found OFF)
  while(queue)
    list(POP_FRONT queue lib)
    if(lib MATCHES "^(\\$<|::@)" OR NOT TARGET "${lib}" OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib STREQUAL "Qt5::Core")
      set(found ON)
      break()
    endif()
    get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND queue ${interface})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Gives each target of a family its variant of the family's precompiled header. Called once every folder has added
# its targets (the top-level file defers it to its end), when each target's links are known.
function(velk_use_shared_headers)
  if(NOT VELK_SHARED_PRECOMPILED_HEADERS)
    return()
  endif()
  velk_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(family ${target} VELK_SHARED_HEADERS)
    get_target_property(sources ${target} SOURCES)
    # The headers are precompiled for C++ only.
    if(NOT family OR sources MATCHES "\\.c(;|$)")
      continue()
    endif()
    velk_compiles_with_qt(${target} qt)
    if(qt)
      set(headers velk_${family}_headers_qt)
    else()
      set(headers velk_${family}_headers_plain)
    endif()
    if(TARGET ${headers})
      target_precompile_headers(${target} REUSE_FROM ${headers})
    endif()
  endforeach()
endfunction()

# velk_add_test(<name> SOURCES ... [LIBS ...] [MAIN plain|qt|gui] [TIMEOUT s] [RESOURCE_LOCK name]
#               [ENV NAME=value ...] [PROCESS case] [DISPLAY own|none])
# Every test runs with its own HOME and XDG folders under the build tree, so no
# test reads or writes the user's real settings, data or logs. ENV adds variables to
# the test's environment (QSG_RENDER_LOOP=threaded for the window's render thread). PROCESS case runs each
# test case in a process of its own whatever QUENVAR_TEST_PROCESS says. DISPLAY own (the default of the gui
# main) runs each test process on an X server of its own (VELK_OWN_DISPLAY).
function(velk_add_test name)
  cmake_parse_arguments(ARG "" "MAIN;TIMEOUT;RESOURCE_LOCK;PROCESS;DISPLAY" "SOURCES;LIBS;ENV;SUITE_RESOURCE_LOCKS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN plain)
  endif()
  if(NOT ARG_DISPLAY)
    if(ARG_MAIN STREQUAL "gui")
      set(ARG_DISPLAY own)
    else()
      set(ARG_DISPLAY none)
    endif()
  endif()
  set(launcher "")
  if(ARG_DISPLAY STREQUAL "own")
    set(launcher ${VELK_OWN_DISPLAY})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(VELK_SANITIZER_TIMEOUT_FACTOR)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${VELK_SANITIZER_TIMEOUT_FACTOR}")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} velk_test_main_${ARG_MAIN} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  velk_set_warnings(${name})
  velk_light_test_sources(${name})
  set_target_properties(${name} PROPERTIES VELK_SHARED_HEADERS test)
  list(LENGTH ARG_SOURCES source_count)
  if(source_count GREATER_EQUAL VELK_PCH_MIN_TEST_SOURCES)
    if(ARG_MAIN STREQUAL "plain")
      velk_precompile_headers(${name} <gtest/gtest.h> ${VELK_PCH_STANDARD})
    else()
      velk_precompile_headers(${name} <gtest/gtest.h> ${VELK_PCH_STANDARD} ${VELK_PCH_QT_JSON})
    endif()
  endif()
  if(QUENVAR_UNITY_TESTS)
    # Test sources share most of their headers: compiling them in batches parses those once per batch.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELK_UNITY_TEST_BATCH})
    # A fixture in a file's anonymous namespace is no fault when that file is included into a batch.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    velk_check_other_batches(${name} ${VELK_OTHER_BUILDS_TEST_BATCH})
  endif()
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  set(environment
    HOME=${home} XDG_CONFIG_HOME=${home}/config XDG_DATA_HOME=${home}/data XDG_CACHE_HOME=${home}/cache
    XDG_STATE_HOME=${home}/state VELK_TEST_HOME=${home} LC_ALL=C.UTF-8 ${VELK_SANITIZER_ENVIRONMENT} ${ARG_ENV})
  set(suite_environment ${environment})
  # GoogleTest's discovery splits the property list three times before it writes the tests (when it is
  # given, in the discovery script, and when that script quotes each value): each level doubles the escape.
  # tests/support/TestEnvironmentTest.cpp fails if a variable does not arrive.
  string(REPLACE ";" [[\\\\\\\;]] environment "${environment}")
  # Tests that hold a fixed resource (a TCP port) never run at the same time as each other.
  # SUITE_RESOURCE_LOCKS <suite>=<lock>...: only that suite holds the resource, so the program's other suites still
  # run beside the resource's other users. With a process per case, each case of the program holds them all.
  set(locks ${ARG_RESOURCE_LOCK})
  foreach(suite_lock IN LISTS ARG_SUITE_RESOURCE_LOCKS)
    string(REGEX REPLACE "^[^=]*=" "" resource "${suite_lock}")
    list(APPEND locks ${resource})
  endforeach()
  set(lock)
  if(locks)
    list(REMOVE_DUPLICATES locks)
    set(lock RESOURCE_LOCK ${locks})
  endif()
  if(QUENVAR_TEST_PROCESS STREQUAL "case" OR ARG_PROCESS STREQUAL "case")
    # GoogleTest's discovery starts each case through the program's emulator: here the display's launcher.
    if(launcher)
      set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "${environment}"
        LABELS ${name}
        ${lock})
  else()
    velk_add_test_suites(${name} ${ARG_TIMEOUT} "${ARG_RESOURCE_LOCK}" "${ARG_SUITE_RESOURCE_LOCKS}" "${launcher}"
      ${suite_environment})
  endif()
endfunction()

# A test process that opens windows runs on an X server of its own, started before it and stopped after it:
# processes side by side on one display would share its pointer, its focus and its stacking order.
set(VELK_OWN_DISPLAY ${PROJECT_SOURCE_DIR}/tests/support/run-on-own-display.sh)

# How CTest runs a test program: "suite" starts one process per test suite, which runs that suite's cases one
# after the other (the suite is the CTest test, named <program>/<suite>); "case" starts one per test case.
# A process start costs more than most cases (the libraries' loading and initialisation, a GL context, the QML
# engine or the whole application), so the suite's default is one per suite.
set(QUENVAR_TEST_PROCESS "suite" CACHE STRING "One test process per GoogleTest suite or per case: suite or case")
set_property(CACHE QUENVAR_TEST_PROCESS PROPERTY STRINGS suite case)

# velk_add_test_suites(<program> <timeout> <resource lock or ""> <suite=lock list or ""> <launcher or "">
#   <NAME=value>...)
# Lists the program's suites when CTest starts (again only after the program was rebuilt) and adds one test per
# suite, with the same properties the per-case tests would have.
function(velk_add_test_suites name timeout lock suite_locks launcher)
  set(environment ${ARGN})
  set(properties TIMEOUT ${timeout} LABELS ${name})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(program [==[$<TARGET_FILE:${name}>]==])
set(suites_file [==[${suites_file}]==])
set(listed \"\")
if(EXISTS \"\${suites_file}\")
  file(STRINGS \"\${suites_file}\" listed LIMIT_COUNT 1)
endif()
if(listed STREQUAL \"\" OR listed MATCHES \"^# The listing failed\" OR \"\${program}\" IS_NEWER_THAN \"\${suites_file}\"
    OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${suites_file}\")
  include([==[${VELK_BUILD_MODULE_DIR}/VelkTestSuites.cmake]==])
  velk_write_test_suites(\"\${program}\" \"\${suites_file}\" [==[${CMAKE_CURRENT_BINARY_DIR}]==]
    [==[${properties}]==] [==[${environment}]==] [==[${launcher}]==] [==[${lock}]==] [==[${suite_locks}]==])
endif()
include(\"\${suites_file}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# The suite's own build only proves that the benchmarks compile: they are linked and measured in the application's
# build. Generating and linking two dozen programs that no one runs from there cost a sixth of the suite's build.
if(CMAKE_BUILD_TYPE STREQUAL "Check")
  set(VELK_BENCHMARKS_COMPILE_ONLY_DEFAULT ON)
else()
  set(VELK_BENCHMARKS_COMPILE_ONLY_DEFAULT OFF)
endif()
option(QUENVAR_BENCHMARKS_COMPILE_ONLY "Check that the benchmarks compile without building their programs"
  ${VELK_BENCHMARKS_COMPILE_ONLY_DEFAULT})

# velk_light_benchmark_sources(<target>): the suite's build compiles the benchmarks unoptimised, since they are
# measured in the application's build.
function(velk_light_benchmark_sources target)
  if(NOT QUENVAR_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<AND:$<CONFIG:Check>,$<COMPILE_LANGUAGE:CXX>>:-O0 -g0>)
  endif()
endfunction()

# velk_add_benchmark(<name> SOURCES ... [LIBS ...]): built with the tree, run by hand. Compiled only (an object
# library whose sources are checked, not compiled to code) under QUENVAR_BENCHMARKS_COMPILE_ONLY.
function(velk_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(QUENVAR_BENCHMARKS_COMPILE_ONLY)
    add_library(${name} OBJECT ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER ${VELK_BUILD_MODULE_DIR}/CompileOnly.sh
      VELK_SHARED_HEADERS bench)
  else()
    add_executable(${name} ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  velk_set_warnings(${name})
  velk_light_benchmark_sources(${name})
  if(QUENVAR_UNITY_TESTS)
    # Benchmark sources share their headers as test sources do. Their optimisation stays the build type's:
    # the peers' code is compiled inside them.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELK_UNITY_TEST_BATCH})
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    velk_check_other_batches(${name} ${VELK_OTHER_BUILDS_TEST_BATCH})
  endif()
endfunction()
