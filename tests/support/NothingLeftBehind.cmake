# Runs after the other tests: fails when a test process left its scratch folder under ROOT
# (its process is gone, so nothing will remove it), and removes it so the next run starts clean.
file(GLOB folders LIST_DIRECTORIES true "${ROOT}/*")
set(left)
foreach(folder ${folders})
    get_filename_component(name "${folder}" NAME)
    string(REGEX MATCH "^[0-9]+" pid "${name}")
    # a folder whose process still runs belongs to another run in this build tree
    if(pid STREQUAL "" OR NOT EXISTS "/proc/${pid}")
        list(APPEND left "${name}")
        file(REMOVE_RECURSE "${folder}")
    endif()
endforeach()
if(left)
    message(FATAL_ERROR "test processes left their scratch folders in ${ROOT}: ${left}")
endif()
