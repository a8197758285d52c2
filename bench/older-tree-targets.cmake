# bench/compare-builds.sh builds an older commit's engine with this bench/.
# Commits from before the build defined the warnings target and the templates
# library at the top lack them; this file, included after the project() call,
# adds them once that tree's own lists have run, only where missing.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL lw_add_missing_bench_targets)

function(lw_add_missing_bench_targets)
  if(NOT TARGET lw_warnings)
    add_library(lw_warnings INTERFACE)
  endif()
  if(NOT TARGET litzenwirr_templates)
    add_library(litzenwirr_templates STATIC ${CMAKE_SOURCE_DIR}/plugin/Templates.cpp)
    target_link_libraries(litzenwirr_templates PUBLIC litzenwirr_engine)
  endif()
endfunction()
