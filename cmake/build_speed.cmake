# What keeps the build quick to wait for on two cores (bench/RESULTS.md has
# the measurements). Nothing here changes what is compiled into a program or
# a test, only how often the same headers are parsed:
#
# - Unity builds. Every library, program and test compiles its sources in
#   batches of FLOWTOOL_UNITY_BATCH_SIZE files, one translation unit a batch,
#   so that a header is parsed once a batch instead of once a file (meter_core,
#   set apart in src/CMakeLists.txt, excepted). A source
#   file added to a target joins a batch by itself. The one convention that
#   follows: two file-local helpers (anonymous namespace or static) of one
#   name must not live in two source files of one target (CONTRIBUTING.md).
#   -DCMAKE_UNITY_BUILD=OFF compiles file by file.
#
# - Precompiled headers. flowtool_precompile_headers(), called once after
#   every target exists, gives each target the precompiled toolkit and
#   standard headers of the library it builds on: the headers are compiled
#   once for each of four libraries and every target above them reuses that
#   library's result (REUSE_FROM). A new target joins by what it links.
#   -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns them off.

if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
# Eight files a batch: fewer parses of the same headers, yet enough batches in
# the two large libraries to keep both cores busy, and a change to one file
# recompiles no more than seven others.
set(FLOWTOOL_UNITY_BATCH_SIZE 8 CACHE STRING "Source files in one unity batch")
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${FLOWTOOL_UNITY_BATCH_SIZE})

# The precompiled headers, by the library that compiles them. A target reuses
# the set of the first of these libraries that it is or links (directly or
# through other libraries); a target that links none of them has none. Only
# the toolkit's and the standard library's headers belong here: the project's
# own headers change too often to be worth it.
set(FLOWTOOL_PCH_LIBRARIES test_support cli_test_support flowtool_core meter_core)

# Tests and benchmarks with the window program: Qt Test, Widgets, Core.
set(FLOWTOOL_PCH_test_support
  <QtTest>
  <QApplication>
  <QCheckBox>
  <QComboBox>
  <QDialog>
  <QFileDialog>
  <QLabel>
  <QLineEdit>
  <QMenuBar>
  <QPushButton>
  <QSpinBox>
  <QTreeWidget>
  <algorithm>
  <functional>
  <memory>
  <optional>
  <string>
  <vector>)

# Tests and benchmarks of the command line: Qt Test and Core, no widgets.
set(FLOWTOOL_PCH_cli_test_support
  <QtTest>
  <nlohmann/json.hpp>
  <functional>
  <memory>
  <optional>
  <string>
  <vector>)

# The window program: Widgets and Core.
set(FLOWTOOL_PCH_flowtool_core
  <QApplication>
  <QComboBox>
  <QDialog>
  <QLabel>
  <QPushButton>
  <QSpinBox>
  <QString>
  <QStringList>
  <QWidget>
  <algorithm>
  <functional>
  <memory>
  <optional>
  <string>
  <vector>)

# The meter library and the command line: the standard library and JSON.
set(FLOWTOOL_PCH_meter_core
  <nlohmann/json.hpp>
  <algorithm>
  <array>
  <chrono>
  <cstdint>
  <functional>
  <memory>
  <optional>
  <string>
  <string_view>
  <vector>)

# Every target defined in DIR and below it.
function(_flowtool_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _flowtool_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# TARGET and every project target that it links, directly or through others.
function(_flowtool_linked_targets target out)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # A static library's private links are listed as $<LINK_ONLY:name>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link})
        get_target_property(imported ${link} IMPORTED)
        if(NOT imported)
          list(APPEND pending ${link})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Gives every compiled target below the top directory its precompiled headers
# (see above). Call it once, after the last add_subdirectory().
function(flowtool_precompile_headers)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  _flowtool_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    _flowtool_linked_targets(${target} linked)
    foreach(library IN LISTS FLOWTOOL_PCH_LIBRARIES)
      if(NOT library IN_LIST linked)
        continue()
      endif()
      if(target STREQUAL library)
        target_precompile_headers(${target} PRIVATE ${FLOWTOOL_PCH_${library}})
      else()
        target_precompile_headers(${target} REUSE_FROM ${library})
      endif()
      # AUTOMOC's collection file stays out of the unity batches and is empty
      # here (each test includes its own .moc): loading the precompiled
      # headers would make it cost a second or more for nothing.
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        get_target_property(binary_dir ${target} BINARY_DIR)
        set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
          TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
      # A precompiled header is used only where it was compiled with the same
      # macros. Qt Test defines two per directory, QT_TESTCASE_BUILDDIR and
      # QT_TESTCASE_SOURCEDIR, for QFINDTESTDATA, which no test uses: they are
      # taken back so that one set serves the tests of every directory. A set
      # that is still refused is reported (CMake adds -Winvalid-pch), not
      # silently replaced by parsing the headers again.
      target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
      break()
    endforeach()
  endforeach()
endfunction()
