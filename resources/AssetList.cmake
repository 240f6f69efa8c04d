# The embedded assets by resource name. Each generator family keeps its own list in
# lists/*.cmake, appending to VELMORA_ASSETS; VelmoraAssets must make every name.
set(VELMORA_ASSETS)
file(GLOB asset_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/lists/*.cmake)
list(SORT asset_lists)
foreach(asset_list ${asset_lists})
    include(${asset_list})
endforeach()
