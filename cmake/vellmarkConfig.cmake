# The imported target vellmark::vellmark: libvellmark.so with the public headers. The library
# carries its own dependencies, so a host needs nothing else.
include("${CMAKE_CURRENT_LIST_DIR}/vellmarkTargets.cmake")
