# Precompiled headers (HC_PRECOMPILE_HEADERS): the outside headers that most sources of a target read
# (the standard containers, Boost's signals behind Util/Signal.h, GTK in the native layer, GoogleTest in
# the tests) are read once for the target instead of once per source. A precompiled header is read by
# every source of its target, also by one that forgot to include what it uses; the build without them
# (the default, and tools/test's Release tree) proves that each source of the programs, libraries, tools
# and benchmarks includes what it uses, and tests/tools/sources_compile_alone.py checks each test source
# without them.

# What every source that connects or emits a signal reads, through Util/Signal.h.
set(HC_PRECOMPILED_SIGNALS <algorithm> <functional> <map> <memory> <string> <tuple> <vector> <boost/function.hpp>
    <boost/make_shared.hpp> <boost/ref.hpp> <boost/shared_ptr.hpp> <boost/visit_each.hpp> <boost/weak_ptr.hpp>)

function(hc_precompile_headers target)
  if(HC_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# Reads the precompiled header of another target whose sources are compiled with the same options.
function(hc_precompile_headers_of target owner)
  if(HC_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()
