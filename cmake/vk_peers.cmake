# Finds the two independent NURBS kernels that the peer comparison and the benchmark measure
# vKVantor against (OpenCASCADE and SINTEF's spline library). They serve only as outside oracles:
# nothing of them is linked into vKVantor itself. Sets VK_PEERS_FOUND and the target vk_peers.
#
# The OpenCASCADE libraries are found one by one rather than through its package configuration,
# whose targets name development files of its own dependencies that need not be installed.
if(TARGET vk_peers)
    set(VK_PEERS_FOUND ON)
    return()
endif()
set(VK_PEERS_FOUND OFF)
find_path(VK_OCCT_INCLUDE_DIR Geom_BSplineCurve.hxx PATH_SUFFIXES opencascade)
find_path(VK_SISL_INCLUDE_DIR sisl.h)
find_library(VK_SISL_LIBRARY sisl)
set(vk_peer_libraries)
set(vk_peer_missing OFF)
foreach(lib TKGeomAlgo TKGeomBase TKG3d TKG2d TKMath TKernel)
    find_library(VK_OCCT_${lib} ${lib})
    if(VK_OCCT_${lib})
        list(APPEND vk_peer_libraries ${VK_OCCT_${lib}})
    else()
        set(vk_peer_missing ON)
    endif()
endforeach()
if(VK_OCCT_INCLUDE_DIR AND VK_SISL_INCLUDE_DIR AND VK_SISL_LIBRARY AND NOT vk_peer_missing)
    add_library(vk_peers INTERFACE IMPORTED GLOBAL)
    target_include_directories(vk_peers SYSTEM INTERFACE ${VK_OCCT_INCLUDE_DIR}
        ${VK_SISL_INCLUDE_DIR})
    target_link_libraries(vk_peers INTERFACE ${vk_peer_libraries} ${VK_SISL_LIBRARY} m)
    set(VK_PEERS_FOUND ON)
else()
    message(STATUS "OpenCASCADE or SISL not found: peer comparison and peer benchmarks are off")
endif()
