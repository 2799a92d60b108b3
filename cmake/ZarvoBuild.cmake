# Compiler settings shared by every target, and helpers for server libraries.

# Results depend on the float and double rules operation by operation:
# never contract a*b+c into one rounding, never relax IEEE semantics.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra -Wno-unused-parameter)
# GCC 12 reports std::string concatenations as overlapping copies when it
# optimises (GCC bug 105329); the warning says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

if(ZARVO_SANITIZE OR ZARVO_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# The fuzz build (clang only) gives every library the fuzzer's coverage
# counters; only the fuzz targets link the fuzzer's driver.
if(ZARVO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# A server library: hidden symbols except its exports, registered into the
# build tree's registry once built.
function(zarvo_server_library target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Under clang the sanitizers' runtime lives in the executable that loads
  # the library, so the fuzz build leaves its symbols open.
  if(NOT ZARVO_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set(stamp ${CMAKE_BINARY_DIR}/registered/${target}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/registered
    COMMAND zregsvr --registry ${ZARVO_REGISTRY} $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${target} zregsvr
    COMMENT "Registering ${target}"
    VERBATIM)
  add_custom_target(register_${target} ALL DEPENDS ${stamp})
endfunction()

# Embeds a text file as a std::string_view constant named symbol (in the
# global namespace) in a generated source added to target.
function(zarvo_embed_text target symbol input)
  get_filename_component(name ${input} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
    COMMENT "Embedding ${name}"
    VERBATIM)
  # The rule lives in this folder; a target here runs it before ${target}
  # (which may belong to another folder) compiles the result.
  add_custom_target(embed_${symbol} DEPENDS ${output})
  add_dependencies(${target} embed_${symbol})
  target_sources(${target} PRIVATE ${output})
endfunction()

# zarvo_folder_headers(target scope path...): target (and, with scope PUBLIC
# or INTERFACE, whoever links it) includes the headers under each path, a
# folder or a single header of the source tree, as "path/name.h", and
# nothing else of the tree. Each path is linked into a directory of the
# build tree that belongs to target alone; no library has the source root on
# its include path, so a header of a folder that a library neither owns nor
# links is not found and its include fails to build.
function(zarvo_folder_headers target scope)
  set(view ${CMAKE_BINARY_DIR}/include/${target})
  foreach(path ${ARGN})
    get_filename_component(parent ${view}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${view}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${view})
endfunction()

# zarvo_layer(name folder LINKS target...): the static library of one folder
# of the main control, from that folder's sources, seeing the headers of its
# own folder and of the libraries it links. libzarvo.so links every layer
# whole.
function(zarvo_layer name folder)
  cmake_parse_arguments(L "" "" "LINKS" ${ARGN})
  add_library(${name} STATIC)
  zarvo_folder_headers(${name} PUBLIC ${folder})
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
